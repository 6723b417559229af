// Printing and export of modules from the reading page: the scope, the module set, and the two
// producers (a print run of cover, contents and module pages with their page headers, and one
// HTML file with its contents list and pictures).
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/PlainText.h"
#include "platform/SaveTarget.h"
#include "platform/UiServices.h"
#include "platform/qt/PendingFileDevice.h"
#include "platform/qt/QtText.h"
#include "reader/ModuleOutput.h"
#include "reader/PageAssembly.h"
#include "reader/ReaderFiles.h"
#include "reader/ReaderSettings.h"
#include "reader/qt/OutputDialogs.h"
#include "reader/qt/ReaderWindow.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTextDocument>
#include <QTreeWidget>

namespace reader {

namespace {

constexpr int kNodeModuleRole = Qt::UserRole;

// A page of a print run: images come from the book's graph list, the cover's logo from the
// book folder; nothing else is read.
class PrintDocument : public QTextDocument {
public:
    PrintDocument(const GraphList* graphs, platform::NativePath bookFolder)
        : graphs_(graphs), bookFolder_(std::move(bookFolder)) {}

protected:
    QVariant loadResource(int type, const QUrl& name) override {
        if (type != QTextDocument::ImageResource) return {};
        const std::string path = platform::toCp1252(name.toString(QUrl::PreferLocalFile));
        const std::string_view plain = plainFileName(path);
        if (graphs_) {
            if (const GraphEntry* entry = graphs_->find(plain)) {
                const std::string_view data = graphs_->data(*entry);
                QImage image;
                if (image.loadFromData(reinterpret_cast<const uchar*>(data.data()),
                                       static_cast<int>(data.size())))
                    return image;
            }
        }
        if (platform::equalsIgnoringAsciiCase(plain, "VQLogo.jpg")) {
            const platform::NativePath logo = findFileNoCase(bookFolder_, "VQLogo.jpg");
            QImage image;
            if (!logo.empty() && image.load(platform::displayPath(logo))) return image;
        }
        return {};
    }

private:
    const GraphList* graphs_;
    platform::NativePath bookFolder_;
};

// Lays one page out on the printer's pages and prints them, each with its header "k.n" when
// k is above 0. Margins of 2 cm on every side.
void printPage(QPainter& painter, QPagedPaintDevice& printer, QTextDocument& doc, int32_t k,
               bool& first) {
    doc.documentLayout()->setPaintDevice(&printer);
    const QRectF area = printer.pageLayout().paintRectPixels(printer.logicalDpiX());
    const double margin = printer.logicalDpiX() * 2.0 / 2.54;
    const QSizeF pageSize(area.width() - 2 * margin, area.height() - 2 * margin);
    doc.setPageSize(pageSize);
    const int pages = std::max(doc.pageCount(), 1);
    for (int n = 0; n < pages; ++n) {
        if (!first) printer.newPage();
        first = false;
        painter.save();
        painter.translate(margin, margin - n * pageSize.height());
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = QRectF(0, n * pageSize.height(), pageSize.width(), pageSize.height());
        painter.setClipRect(context.clip);
        doc.documentLayout()->draw(&painter, context);
        painter.restore();
        if (k > 0) {
            // The header stands at (650, 40) in units of a 96-dpi page.
            QFont font(QStringLiteral("Sans Serif"), 14);
            font.setStyleHint(QFont::SansSerif);
            painter.save();
            painter.setFont(QFont(font, &printer));
            const QPointF at(650.0 * printer.logicalDpiX() / 96.0,
                             40.0 * printer.logicalDpiY() / 96.0);
            painter.drawText(QRectF(at, QSizeF(area.width(), area.height())),
                             Qt::AlignLeft | Qt::AlignTop,
                             QString::fromStdString(output::pageHeaderText(k, n + 1)));
            painter.restore();
        }
    }
}

// The folder of the PDF files the reader proposes: the user's documents folder, made when it
// is not there yet (the printer set-up refuses a file in a folder that does not exist).
QString documentsFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !platform::fileSystem().createPath(platform::nativePath(folder), 0755))
        folder = QDir::homePath();
    return folder;
}

// The file proposed for a print or an export of `title` (a module's or the book's) in
// `folder`, with `extension`: characters that cannot stand in a file name become "_".
QString proposedOutputFile(const QString& folder, const std::string& title,
                           const QString& extension) {
    QString name = platform::fromCp1252(title).trimmed();
    for (QChar& c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    while (name.startsWith(QLatin1Char('.'))) name.remove(0, 1);
    if (name.isEmpty()) name = QStringLiteral("Veltrum print");
    return QDir(folder).filePath(name + extension);
}

QString proposedPdfFile(const QString& folder, const std::string& title) {
    return proposedOutputFile(folder, title, QStringLiteral(".pdf"));
}

// A typed PDF file: "~/" stands for the home folder, a bare or relative name for one in the
// documents folder, and a name without an extension gets ".pdf". Empty when nothing is typed.
QString typedPdfFile(QString typed) {
    typed = typed.trimmed();
    if (typed.isEmpty()) return {};
    if (typed == QStringLiteral("~") || typed.startsWith(QStringLiteral("~/")))
        typed = QDir::homePath() + typed.mid(1);
    if (QDir::isRelativePath(typed)) typed = QDir(documentsFolder()).filePath(typed);
    if (QFileInfo(typed).suffix().isEmpty()) typed += QStringLiteral(".pdf");
    return QDir::cleanPath(typed);
}

// A printer for one print run, set up as `setup` is. A printer that failed to start stays
// active and refuses every later change, so each run starts on a fresh one.
void copyPrinterSetup(const QPrinter& setup, QPrinter& run) {
    run.setOutputFormat(setup.outputFormat());
    if (setup.outputFormat() == QPrinter::NativeFormat) run.setPrinterName(setup.printerName());
    run.setPageLayout(setup.pageLayout());
    run.setCopyCount(setup.copyCount());
    run.setCollateCopies(setup.collateCopies());
    run.setColorMode(setup.colorMode());
    run.setDuplex(setup.duplex());
    run.setPageOrder(setup.pageOrder());
}

} // namespace

QPrinter& ReaderWindow::printer() {
    if (!printer_) {
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        // With no printer installed, prints go to PDF files.
        if (QPrinterInfo::availablePrinters().isEmpty())
            printer_->setOutputFormat(QPrinter::PdfFormat);
    }
    return *printer_;
}

int ReaderWindow::nodeCount(int tab) const {
    return static_cast<int>((tab > 0 ? resultNodes_ : contentNodes_).size());
}

int ReaderWindow::nodeModule(int tab, int node) const {
    const auto& nodes = tab > 0 ? resultNodes_ : contentNodes_;
    if (node < 0 || node >= static_cast<int>(nodes.size()) || !nodes[node]) return -1;
    return nodes[node]->data(0, kNodeModuleRole).toInt();
}

void ReaderWindow::printOrExport(int kind) {
    if (busy_ || noBookOpen_ || !book_) return;
    const auto& dir = handbook_.directory();
    const int tab = currentTreeTab();
    ModuleSet set(2u * dir.size(), 0);
    OutputScopeDialog scopeDialog(kind, tab > 0, this);
    scopeDialog.onHelp = [this](const std::string& topic) { showReaderHelp(topic); };
    const int scope = hooks.runModal ? hooks.runModal(scopeDialog) : 0;
    if (scope < output::CurrentModule || scope > output::CustomListing) return;
    auto locked = [&](int module) {
        return module < 0 || module >= static_cast<int>(dir.size()) || dir[module].printLock != 0;
    };
    int nodesTab = 0;
    bool clearMarks = false;
    switch (scope) {
    case output::CurrentModule: {
        const int module = nodeModule(tab, position_.tab == tab ? position_.item : -1);
        if (module < 0) {
            message("Please select a module to print.");
            return;
        }
        if (locked(module)) {
            message("Can not print this module.");
            return;
        }
        nodesTab = tab;
        addModule(set, static_cast<uint32_t>(position_.item));
        break;
    }
    case output::SearchResults:
        nodesTab = tab;
        for (int i = 0; i < nodeCount(tab); ++i)
            if (!locked(nodeModule(tab, i))) addModule(set, static_cast<uint32_t>(i));
        break;
    case output::EntireBook:
        for (int i = 0; i < nodeCount(0); ++i)
            if (!locked(nodeModule(0, i))) addModule(set, static_cast<uint32_t>(i));
        break;
    case output::CustomListing: {
        for (int i = 0; i < nodeCount(0); ++i)
            if (moduleInSet(book_->visited, static_cast<uint32_t>(i)) && !locked(i))
                addModule(set, static_cast<uint32_t>(i));
        std::vector<std::string> titles;
        std::vector<bool> noPrint;
        for (const auto& e : dir) {
            titles.push_back(e.title);
            noPrint.push_back(e.printLock != 0);
        }
        output::CustomModuleList rules(set, std::move(titles), std::move(noPrint));
        CustomPrintDialog custom(kind, rules, this);
        custom.onHelp = [this](const std::string& topic) { showReaderHelp(topic); };
        const bool ok = hooks.runModal && hooks.runModal(custom) == QDialog::Accepted;
        clearMarks = custom.clearMarks();
        if (!ok) return;
        set = rules.result();
        break;
    }
    }
    const bool done =
        kind == output::Print ? printModules(nodesTab, set) : exportModules(nodesTab, set);
    if (done && scope == output::CustomListing && clearMarks) {
        std::fill(book_->visited.begin(), book_->visited.end(), 0);
        const int module = nodeModule(position_.tab, position_.item);
        if (!locked(module)) addModule(book_->visited, static_cast<uint32_t>(module));
        updateNodeIcons();
    }
}

bool ReaderWindow::printModules(int tab, const ModuleSet& set) {
    const auto& dir = handbook_.directory();
    const int count = countModules(set);
    std::vector<int> modules;
    for (int i = 0; i < nodeCount(tab); ++i)
        if (moduleInSet(set, static_cast<uint32_t>(i))) modules.push_back(nodeModule(tab, i));
    // The PDF printer writes a file named after what is printed, in the documents folder,
    // unless the user named one.
    QPrinter& setup = printer();
    if (setup.outputFormat() == QPrinter::PdfFormat &&
        (setup.outputFileName().isEmpty() || setup.outputFileName() == proposedPdfFile_)) {
        proposedPdfFile_ = proposedPdfFile(documentsFolder(), outputTitle(tab, set));
        setup.setOutputFileName(proposedPdfFile_);
    }
    bool withContents = count >= 2;
    std::string coverTitle;
    QString target;
    // A link at the PDF file's name (planted in a folder others may write) is never followed:
    // what is there is said, and the options come again for another name.
    for (bool allowed = false; !allowed;) {
        {
            PrintOptionsDialog options(printer(), withContents, coverTitle, this);
            const bool ok = hooks.runModal && hooks.runModal(options) == QDialog::Accepted;
            withContents = options.withContents();
            coverTitle = options.coverTitle();
            if (!ok) return false;
            if (setup.outputFormat() == QPrinter::PdfFormat) {
                const QString typed = options.pdfFileEdit()->text();
                if (typed.trimmed() != setup.outputFileName()) setup.setOutputFileName(typed);
            }
        }
        if (setup.outputFormat() != QPrinter::PdfFormat) break;
        target = typedPdfFile(setup.outputFileName());
        if (target.isEmpty()) {
            message("Please name the PDF file to print to.");
            return false;
        }
        if (setup.outputFileName() == proposedPdfFile_) proposedPdfFile_ = target;
        setup.setOutputFileName(target);
        allowed = platform::saveTargetAllowed(platform::nativePath(target));
    }
    if (!target.isEmpty()) {
        const QFileInfo info(target);
        if (info.exists() && !info.isDir()) {
            const std::string question = "The file \"" +
                                         platform::toCp1252(QDir::toNativeSeparators(target)) +
                                         "\" already exists.\r\rDo you want to replace it?";
            if (platform::ui().messageBox(platform::MessageKind::Confirmation, question, "",
                                          platform::buttons::YesNo) != platform::idYes)
                return false;
        }
    }
    // The PDF file goes to a temporary file of the program's file writer beside its target and
    // replaces it once it is complete, so a failed print leaves an earlier file as it was.
    platform::PendingPdfFile pdf;
    QPrinter run(QPrinter::HighResolution);
    copyPrinterSetup(setup, run);
    run.setDocName(platform::fromCp1252(handbook_.title()));
    if (!target.isEmpty()) {
        const QString folder = QFileInfo(target).absolutePath();
        files::makeFolders(platform::nativePath(folder));
        if (!pdf.begin(platform::nativePath(target), run)) {
            message("The printer could not be started.\r\rThe PDF file cannot be written in " +
                        platform::toCp1252(QDir::toNativeSeparators(folder)) + ".",
                    1);
            return true;
        }
    }
    QPagedPaintDevice& device = pdf.started() ? static_cast<QPagedPaintDevice&>(pdf.writer()) : run;
    PrintingWindow window(this);
    window.show();
    QApplication::processEvents();
    QPainter painter;
    if (!painter.begin(&device)) {
        // The message comes in front: the printing window stays on top while it is shown.
        window.hide();
        message("The printer could not be started.", 1);
        return true;
    }
    const platform::NativePath folder(
        handbook_.fileName().substr(0, handbook_.fileName().rfind('/') + 1));
    bool first = true;
    if (!coverTitle.empty()) {
        const platform::LocalDateTime now = platform::currentLocalTime();
        PrintDocument doc(nullptr, folder);
        // The book's own picture when its folder has one; no picture otherwise.
        const platform::NativePath logo = findFileNoCase(folder, "VQLogo.jpg");
        const bool withPicture = !logo.empty() && !QImage(platform::displayPath(logo)).isNull();
        doc.setHtml(platform::fromCp1252(
            output::coverPageHtml(coverTitle, handbook_.title(),
                                  output::coverDate(now.year, now.month, now.day), withPicture)));
        printPage(painter, device, doc, 0, first);
    }
    if (withContents && count > 1) {
        std::vector<std::string> titles;
        for (int m : modules) titles.push_back(dir[m].title);
        PrintDocument doc(nullptr, folder);
        doc.setHtml(platform::fromCp1252(output::contentsPageHtml(handbook_.title(), titles)));
        printPage(painter, device, doc, 0, first);
    }
    int k = 0;
    for (int m : modules) {
        std::vector<std::string> children;
        if (const auto* node = contentNodes_[static_cast<size_t>(m)])
            for (int c = 0; c < node->childCount(); ++c)
                children.push_back(dir[node->child(c)->data(0, kNodeModuleRole).toInt()].title);
        const auto page = output::buildModulePage(handbook_, dir[m], children);
        if (!page) continue;
        ++k;
        const std::string html =
            assembleModulePage(*page, {}, nullptr, settings_.bookImageFolder, handbook_.headText());
        PrintDocument doc(hasGraphs_ ? &graphs_ : nullptr, folder);
        doc.setHtml(platform::fromCp1252(html));
        window.setModule(k, count, dir[m].title);
        QApplication::processEvents();
        printPage(painter, device, doc, k, first);
    }
    const bool ended = painter.end();
    window.hide();
    if (pdf.started()) {
        // The file replaces an earlier one only once every byte reached the disk and it ends as
        // a PDF file ends.
        std::string reason = "the printer failed";
        if (ended)
            reason = pdf.commit("the file was cut short (is the disk full?)");
        else
            pdf.drop();
        if (!reason.empty())
            message("The PDF file could not be written:\r\r" +
                        platform::toCp1252(QDir::toNativeSeparators(target)) + "\r" + reason,
                    1);
        else
            pdfWritten(target);
    } else if (!ended) {
        message("The printer could not finish the print.", 1);
    }
    return true;
}

void ReaderWindow::pdfWritten(const QString& file) {
    // Where the print went, in full, on the status line for a while.
    statusBar()->showMessage(QStringLiteral("PDF file written: ") +
                                 QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()),
                             30000);
}

std::string ReaderWindow::outputTitle(int tab, const ModuleSet& set) const {
    std::vector<int> modules;
    for (int i = 0; i < nodeCount(tab); ++i)
        if (moduleInSet(set, static_cast<uint32_t>(i))) modules.push_back(nodeModule(tab, i));
    return modules.size() == 1 && modules[0] >= 0 ? handbook_.directory()[modules[0]].title
                                                  : handbook_.title();
}

bool ReaderWindow::exportModules(int tab, const ModuleSet& set) {
    const auto& dir = handbook_.directory();
    std::string path;
    // The file proposed is named after what is exported, in the documents folder, as a print
    // to a PDF file is. A link or a folder at the name: said, and the user chooses another.
    const std::string proposed =
        platform::nativePath(
            proposedOutputFile(documentsFolder(), outputTitle(tab, set), QStringLiteral(".html")))
            .bytes();
    do {
        path = proposed;
        if (!hooks.chooseExportFile || !hooks.chooseExportFile(path) || path.empty()) return false;
    } while (!platform::saveTargetAllowed(platform::NativePath(path)));
    const size_t slash = path.rfind('/');
    const platform::NativePath folder(slash == std::string::npos ? std::string("./")
                                                                 : path.substr(0, slash + 1));
    files::makeFolders(
        platform::NativePath(folder.bytes().substr(0, std::max<size_t>(folder.size() - 1, 1))));
    std::vector<output::ExportModule> modules;
    for (int i = 0; i < nodeCount(tab); ++i) {
        if (!moduleInSet(set, static_cast<uint32_t>(i))) continue;
        const int m = nodeModule(tab, i);
        std::vector<std::string> children;
        if (const auto* node = contentNodes_[static_cast<size_t>(m)])
            for (int c = 0; c < node->childCount(); ++c)
                children.push_back(dir[node->child(c)->data(0, kNodeModuleRole).toInt()].title);
        modules.push_back({dir[m].title, output::buildModulePage(handbook_, dir[m], children)});
    }
    const std::string html = output::exportHtml(
        handbook_.title(), handbook_.headText(), modules, [&](std::string& page) {
            if (hasGraphs_) output::linkExportImages(page, graphs_, folder);
        });
    std::string error;
    if (!files::writeFile(platform::NativePath(path), html, &error)) {
        message("The export file could not be written:\r\r" + path + "\r" + error, 1);
        return true;
    }
    message("Done exporting " + handbook_.title());
    return true;
}

} // namespace reader
