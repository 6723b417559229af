// Printing and export of modules from the reading page: the scope, the module set, and the two
// producers (a print run of cover, contents and module pages with their page headers, and one
// HTML file with its contents list and pictures).
#include "platform/Clock.h"
#include "platform/PlainText.h"
#include "platform/UiServices.h"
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
#include <QFileDialog>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QTextDocument>
#include <QTreeWidget>

namespace reader {

namespace {

constexpr int kNodeModuleRole = Qt::UserRole;

// A page of a print run: images come from the book's graph list, the cover's logo from the
// book folder; nothing else is read.
class PrintDocument : public QTextDocument {
public:
    PrintDocument(const GraphList* graphs, std::string bookFolder)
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
            const std::string logo = findFileNoCase(bookFolder_, "VQLogo.jpg");
            QImage image;
            if (!logo.empty() && image.load(QString::fromLocal8Bit(logo.c_str()))) return image;
        }
        return {};
    }

private:
    const GraphList* graphs_;
    std::string bookFolder_;
};

// Lays one page out on the printer's pages and prints them, each with its header "k.n" when
// k is above 0. Margins of 2 cm on every side.
void printPage(QPainter& painter, QPrinter& printer, QTextDocument& doc, int32_t k, bool& first) {
    doc.documentLayout()->setPaintDevice(&printer);
    const QRectF area = printer.pageRect(QPrinter::DevicePixel);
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

} // namespace

QPrinter& ReaderWindow::printer() {
    if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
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
    bool withContents = count >= 2;
    std::string coverTitle;
    {
        PrintOptionsDialog options(printer(), withContents, coverTitle, this);
        const bool ok = hooks.runModal && hooks.runModal(options) == QDialog::Accepted;
        withContents = options.withContents();
        coverTitle = options.coverTitle();
        if (!ok) return false;
    }
    PrintingWindow window(this);
    window.show();
    QApplication::processEvents();
    QPainter painter;
    if (!painter.begin(&printer())) {
        message("The printer could not be started.", 1);
        return true;
    }
    const std::string folder = handbook_.fileName().substr(0, handbook_.fileName().rfind('/') + 1);
    bool first = true;
    if (!coverTitle.empty()) {
        const platform::LocalDateTime now = platform::currentLocalTime();
        PrintDocument doc(nullptr, folder);
        doc.setHtml(platform::fromCp1252(output::coverPageHtml(
            coverTitle, handbook_.title(), output::coverDate(now.year, now.month, now.day))));
        printPage(painter, printer(), doc, 0, first);
    }
    std::vector<int> modules;
    for (int i = 0; i < nodeCount(tab); ++i)
        if (moduleInSet(set, static_cast<uint32_t>(i))) modules.push_back(nodeModule(tab, i));
    if (withContents && count > 1) {
        std::vector<std::string> titles;
        for (int m : modules) titles.push_back(dir[m].title);
        PrintDocument doc(nullptr, folder);
        doc.setHtml(platform::fromCp1252(output::contentsPageHtml(handbook_.title(), titles)));
        printPage(painter, printer(), doc, 0, first);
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
        printPage(painter, printer(), doc, k, first);
    }
    painter.end();
    return true;
}

bool ReaderWindow::exportModules(int tab, const ModuleSet& set) {
    const auto& dir = handbook_.directory();
    std::string path;
    if (!hooks.chooseExportFile || !hooks.chooseExportFile(path) || path.empty()) return false;
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "./" : path.substr(0, slash + 1);
    files::makeFolders(
        platform::NativePath(folder.substr(0, std::max<size_t>(folder.size() - 1, 1))));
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
