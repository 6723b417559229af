// The presentation export: pages of small hand-made display lists exported without and with
// the fixture template (zipped here from the XML text in tests/reporting/data/pptx-template),
// each output read back and checked part by part; the refusals that leave files alone; and the
// output converted by LibreOffice Impress where it is installed.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <fstream>
#include <functional>

#include "filtering/FilterApply.h"
#include "filtering/FilterDefinition.h"
#include "model/DemoProgramme.h"
#include "model/ModelState.h"
#include "model/Settings.h"
#include "model/UteqDates.h"
#include "platform/Paths.h"
#include "platform/UiServices.h"
#include "platform/qt/QtText.h"
#include "reporting/MatrixReport.h"
#include "reporting/OverviewReport.h"
#include "reporting/PptExportRules.h"
#include "reporting/ReportOptions.h"
#include "reporting/ReportingState.h"
#include "reporting/RiskDetailReport.h"
#include "reporting/SummaryReport.h"
#include "reporting/qt/PptExport.h"
#include "reporting/qt/PptSlideXml.h"
#include "reporting/qt/PptxPackage.h"
#include "reporting/qt/PrintReportDialog.h"
#include "reporting/qt/QtReportHost.h"
#include "reporting/qt/ReportExportDialog.h"
#include "reporting/qt/ReportViewer.h"
#include "shell/ReportRows.h"
#include "support/TestEnv.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace korva {
namespace {

using pptx::kNsA;
using pptx::kNsP;
using pptx::Package;
using pptx::XmlNode;

// The fixture template as a .pptx file.
QByteArray zipFolder(const QString& folder, const std::function<void(Package&)>& change = {}) {
    // Parts are added in sorted order because a directory walk returns files in no fixed order,
    // and sorting gives the same archive on each machine. QDir::Hidden is needed for the package's
    // own relationship part, _rels/.rels, whose name starts with a dot. Without it the zip would
    // not say which part is the presentation.
    Package package;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    std::vector<std::string> names;
    while (it.hasNext()) names.push_back(QDir(folder).relativeFilePath(it.next()).toStdString());
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        QFile file(folder + QLatin1Char('/') + QString::fromStdString(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        package.set(name, file.readAll());
    }
    // The hook runs when the folder's files are all in the package and before it is zipped, so a
    // test can read, replace or add parts by name without touching the fixture on disk.
    if (change) change(package);
    QByteArray zip;
    QString error;
    // EXPECT and not ASSERT, here and at the file opening above, because a gtest ASSERT returns
    // without a value and so cannot be used in a function that returns one.
    EXPECT_TRUE(package.write(zip, error)) << error.toStdString();
    return zip;
}

// Binary mode keeps the bytes as they are, which matters for zip data. The stream is a temporary,
// so the file is flushed and closed when the statement ends and can be read by the code under test
// at once.
void WriteFile(const std::string& path, const QByteArray& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.constData(), bytes.size());
}

// A file that cannot be opened reads as an empty string and not as a failure. RefusalsWriteNothing
// relies on this when it compares a template before and after in a case that has none of that
// name.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A page of a landscape Letter report at 600 dots per inch: a box, a line and texts.
ReportPage makePage(const std::vector<std::string>& texts, bool markerRect = false) {
    // The frame is in hundredths of a millimetre: 25400 is 254 mm or 10 inches, and 6000 pixels
    // over 10 inches give the 600 dots per inch. 19050 to 4500 is the same ratio, so pixels are
    // square.
    ReportPage page;
    page.frameWidth = 25400;
    page.frameHeight = 19050;
    page.pixelWidth = 6000;
    page.pixelHeight = 4500;
    // Font and brush are entries of the list like the shapes, and each applies to what follows it.
    // They therefore have to be pushed before the box and the texts that use them.
    DrawOp font;
    font.kind = DrawOp::Kind::Font;
    font.font.pixelHeight = 100;
    page.ops.push_back(font);
    DrawOp brush;
    brush.kind = DrawOp::Kind::Brush;
    // Colours are stored with red in the lowest byte, so 0x00C0FF is red FF, green C0, blue 00: an
    // orange, not a light blue.
    brush.brush = {0x00C0FF, BrushStyle::Solid};
    page.ops.push_back(brush);
    DrawOp rect;
    rect.kind = DrawOp::Kind::Rect;
    rect.x1 = 100;
    rect.y1 = 100;
    rect.x2 = 2000;
    rect.y2 = 800;
    page.ops.push_back(rect);
    // The line runs down and to the left, from x 3000 to x 100, so its first point is not the top
    // left corner of its bounds. An exporter that took x2 - x1 as the width would get -2900.
    DrawOp line;
    line.kind = DrawOp::Kind::Line;
    line.x1 = 3000;
    line.y1 = 3000;
    line.x2 = 100;
    line.y2 = 4000;
    page.ops.push_back(line);
    int32_t y = 1000;
    for (const std::string& text : texts) {
        DrawOp op;
        op.kind = DrawOp::Kind::Text;
        op.x1 = 3000;
        op.y1 = y;
        op.text = text;
        // The first byte of a text can be a marker: AC goes with right alignment and D0 with
        // centring, and the op is aligned to match, as a report would draw it. FF, the marker for
        // boxed text, changes no alignment here. The empty test comes first because text[0] is
        // looked at next.
        if (!text.empty() && text[0] == '\xAC') op.align = textalign::kRight;
        if (!text.empty() && text[0] == '\xD0') op.align = textalign::kCenter;
        page.ops.push_back(op);
        y += 200;
    }
    // The marker is a rectangle known by its fill alone. 0x011001 has the same first and last
    // byte, so it reads as 011001 in either byte order and the tests can compare it with a slide's
    // RGB text directly. It comes after the texts, so its size has to be found before or apart
    // from the drawing order.
    if (markerRect) {
        DrawOp marker;
        marker.kind = DrawOp::Kind::Brush;
        marker.brush = {0x011001, BrushStyle::Solid};
        page.ops.push_back(marker);
        DrawOp box = rect;
        box.x1 = 0;
        box.y1 = 0;
        box.x2 = 1500; // a quarter of the page width of 662 points: 165.5 points
        box.y2 = 300;
        page.ops.push_back(box);
    }
    return page;
}

// An exported file read back, with the checks every output must pass.
struct Output {
    Package package;
    std::vector<std::string> slideParts; // in presentation order
    std::string presentationPart;

    // The caller owns the tree. The node pointers taken from it, by shapes() for example, are
    // valid only while the returned unique_ptr lives, which is why the tests keep it in a local
    // named root, cover or first.
    std::unique_ptr<XmlNode> xml(const std::string& part) const {
        QString error;
        return pptx::parseXml(package.data(part), error);
    }
    // Every text of a slide, one entry per paragraph.
    std::vector<QString> texts(size_t slide) const {
        // The walk goes down to each paragraph, joins the text of its runs in order and does not
        // look for further paragraphs inside it. A token split over two runs is thus compared as
        // one string, and an empty paragraph gives an empty entry.
        std::vector<QString> out;
        const auto root = xml(slideParts[slide]);
        const std::function<void(const XmlNode&)> walk = [&](const XmlNode& n) {
            if (n.is(kNsA, "p")) {
                QString text;
                const std::function<void(const XmlNode&)> t = [&](const XmlNode& m) {
                    if (m.is(kNsA, "t")) text += m.innerText();
                    for (const auto& c : m.children) t(*c);
                };
                t(n);
                out.push_back(text);
                return;
            }
            for (const auto& c : n.children) walk(*c);
        };
        walk(*root);
        return out;
    }
    // The whole paragraph has to match, so a token left unfilled or a stray character next to the
    // expected words makes this false.
    bool hasText(size_t slide, const QString& text) const {
        for (const QString& t : texts(slide))
            if (t == text) return true;
        return false;
    }
    // Returns pointers into root, which must outlive them. The tests rely on the order being that
    // of the shape tree, for instance when they take back() as the page's picture.
    std::vector<XmlNode*> shapes(const XmlNode& root) const {
        return slideShapes(*shapeTree(root));
    }
    // The layout type a slide uses.
    QString layoutType(size_t slide) const {
        // The slide names its layout through a relationship, whose target is relative to the slide
        // part and has to be resolved before the layout can be read. A slide without such a
        // relationship gives an empty string.
        for (const pptx::Relationship& r : package.relationships(slideParts[slide]))
            if (r.type == QLatin1String(pptx::kRelSlideLayout))
                return xml(Package::resolve(slideParts[slide], r.target))
                    ->attribute(QStringLiteral("type"));
        return {};
    }
};

// Reads the file and checks its structure: parts listed in the content types, relationships
// that resolve, XML that is well formed.
void readOutput(const std::string& path, Output& out) {
    // An ASSERT in here leaves this function only and the calling test goes on, with slideParts
    // still empty. That is why several tests check the slide count with ASSERT_EQ before they
    // index into it.
    const std::string bytes = ReadFile(path);
    QString error;
    ASSERT_TRUE(out.package.read(QByteArray(bytes.data(), qsizetype(bytes.size())), error))
        << error.toStdString();
    for (const std::string& name : out.package.names()) {
        const bool xmlPart = name.size() > 4 && (name.ends_with(".xml") || name.ends_with(".rels"));
        if (xmlPart) {
            EXPECT_TRUE(pptx::parseXml(out.package.data(name), error))
                << name << ": " << error.toStdString();
        }
        // The content type list describes the other parts and has no entry for itself, and it has
        // no relationships to follow.
        if (name == "[Content_Types].xml") continue;
        EXPECT_FALSE(out.package.contentTypeOf(name).isEmpty()) << name << " has no content type";
        // A relationship part needs a content type but is not the source of relationships itself,
        // so the check of targets stops here for it.
        if (name.ends_with(".rels")) continue;
        for (const pptx::Relationship& r : out.package.relationships(name)) {
            // An external target is an address outside the package, so there is no part to look
            // for.
            if (r.external) continue;
            EXPECT_TRUE(out.package.has(Package::resolve(name, r.target)))
                << name << " names a missing part " << r.target.toStdString();
        }
    }
    // An empty source name stands for the package itself. Its officeDocument relationship names
    // the main part, so the location of the presentation is read from the file and not assumed.
    for (const pptx::Relationship& r : out.package.relationships({}))
        if (r.type == QLatin1String(pptx::kRelOfficeDocument))
            out.presentationPart = Package::resolve({}, r.target);
    ASSERT_TRUE(out.package.has(out.presentationPart));
    const auto presentation = out.xml(out.presentationPart);
    const auto rels = out.package.relationships(out.presentationPart);
    // The order of slides is the order of the id list, not that of part names or relationships.
    // Each entry carries a relationship id, which is looked up to get the slide part, so
    // slideParts[0] is the first slide shown.
    for (const XmlNode* id : presentation->child(kNsP, "sldIdLst")->elements()) {
        for (const pptx::Relationship& r : rels)
            if (r.id == id->attributeNs(pptx::kNsR, "id"))
                out.slideParts.push_back(Package::resolve(out.presentationPart, r.target));
    }
}

// The marker bytes AC, D0 and FF have the same numbers as Unicode characters when read as
// Windows-1252, so a marker left in a text would show up as one of these three. They are looked
// for anywhere in the text, not just at its start.
bool anyMarkerCharacter(const Output& out) {
    for (size_t s = 0; s < out.slideParts.size(); ++s)
        for (const QString& t : out.texts(s))
            if (t.contains(QChar(0xAC)) || t.contains(QChar(0xD0)) || t.contains(QChar(0xFF)))
                return true;
    return false;
}

// Gives each test a program folder, where templates are looked up, and a separate output folder,
// both new and empty. The message boxes, the program folder and the clock are process-wide, so
// SetUp redirects them and TearDown puts them back. A test usually installs a template, calls
// Export, then reads the result with readOutput and checks the recorded messages.
class PptExportTest : public ::testing::Test {
public:
    // Both folder names end in a slash because the tests append file names to them directly.
    // titleroot is the base of the template names, as in tmpl_report_l.pptx and tmpl_report.ini.
    // The fixed clock is what makes the text "Exported 2026-03-04" predictable.
    void SetUp() override {
        platform::setUi(&ui);
        program = testenv::makeScratchFolder() + "/";
        out = testenv::makeScratchFolder() + "/";
        platform::setProgramFolderForTests(program);
        titleroot = "tmpl_report";
        platform::setTimeSource([] { return platform::LocalDateTime{2026, 3, 4, 9, 5, 0, 0}; });
    }
    void TearDown() override {
        // The global user interface pointer refers to a member of this fixture, so it must be
        // cleared before the fixture is destroyed; otherwise a later message would go through a
        // dangling pointer.
        platform::setTimeSource({});
        platform::setProgramFolderForTests({});
        platform::setUi(nullptr);
    }
    // The default name ends in _l, the form a landscape export picks up. It must be called before
    // Export or BeginPowerPointExport, which reads the template.
    void installTemplate(const std::string& name = "tmpl_report_l.pptx") {
        WriteFile(program + name, zipFolder(QStringLiteral(KORVA_PPTX_FIXTURE_DIR)));
    }
    // Exports the pages; true when the file was written.
    bool Export(const std::string& file, const std::vector<ReportPage>& pages,
                const std::vector<std::string>& settings, bool objects = false,
                bool landscape = true) {
        // Runs the calls in the order an export needs: begin, notes, one call per page, the macro
        // step, finish. settings must have an entry for each page, since it is indexed alongside
        // pages. The first refusal ends the run with false, and Finish is then not called.
        PptExport e;
        if (!e.BeginPowerPointExport(platform::NativePath(file), landscape, objects)) return false;
        // Notes and page settings are key=value pairs separated by the character 04. The title
        // holds <, > and & on purpose: it has to come back from the file as the same text, which
        // it does only if it is escaped when written into the XML.
        e.AppendExportNotes("title=Quarterly <Review> & More\x04reportstyle=Matrix");
        for (size_t i = 0; i < pages.size(); ++i)
            if (!e.ExportPageToPowerPoint(pages[i], settings[i])) return false;
        e.RunModifySlidesMacro();
        // The first argument says whether the export was cancelled;
        // CancelledExportLeavesTheEarlierFile passes true there.
        return e.FinishPowerPointExport(false, false);
    }
    // Hidden files are listed too, so a temporary file left behind under a dot name is noticed.
    static std::vector<std::string> Files(const std::string& folder) {
        std::vector<std::string> names;
        for (const QString& f :
             QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden))
            names.push_back(f.toStdString());
        return names;
    }

    platform::ScriptedUi ui;
    std::string program;
    std::string out;
};

TEST_F(PptExportTest, WithoutTemplateEachPageIsAPictureSlide) {
    const std::string file = out + "plain.pptx";
    // The settings literal is broken after \x04 because a hex escape takes as many hex digits as
    // follow: "\x04classCover" would swallow the c. Before a letter such as r or s, which is no
    // hex digit, no break is needed.
    ASSERT_TRUE(Export(file, {makePage({"One"}), makePage({"Two"}), makePage({"Three"})},
                       {"page=1", "page=2",
                        "page=3\x04"
                        "classCover=1"}));
    Output o;
    readOutput(file, o);
    ASSERT_EQ(o.slideParts.size(), 3u);
    for (size_t s = 0; s < 3; ++s) {
        const auto root = o.xml(o.slideParts[s]);
        const auto shapes = o.shapes(*root);
        ASSERT_EQ(shapes.size(), 1u);
        EXPECT_TRUE(shapes[0]->is(kNsP, "pic"));
        EXPECT_EQ(o.layoutType(s), QStringLiteral("blank"));
    }
    // A page whose settings say classCover=1 is placed like any other without a template.
    const auto third = o.xml(o.slideParts[2]);
    EXPECT_TRUE(third->attribute(QStringLiteral("showMasterSp")).isEmpty());
    // An export that goes through shows no message, not even about the absent template.
    EXPECT_TRUE(ui.calls().empty());
}

TEST_F(PptExportTest, TemplateFillsTokensAndRepeatsDecorations) {
    installTemplate();
    const std::string file = out + "template.pptx";
    // The risk group differs from page to page, while the element stays the same and contains
    // characters that XML reserves. The first shows that each slide gets its own page's values,
    // the second that values are escaped.
    const std::vector<std::string> settings = {"page=1\x04riskgrp=Product Risks\x04"
                                               "element=Plant <A&B>",
                                               "page=2\x04riskgrp=Problems\x04"
                                               "element=Plant <A&B>",
                                               "page=3\x04riskgrp=Process\x04"
                                               "element=Plant <A&B>"};
    ASSERT_TRUE(Export(file, {makePage({"a"}), makePage({"b"}), makePage({"c"})}, settings));
    Output o;
    readOutput(file, o);
    // The leading slide, the template's page slide with page 1, then one slide per page.
    ASSERT_EQ(o.slideParts.size(), 4u);
    EXPECT_TRUE(o.hasText(0, QStringLiteral("Opening Quarterly <Review> & More & more")));
    EXPECT_TRUE(o.hasText(0, QStringLiteral("Exported 2026-03-04 page 1")));
    // The token split over two runs keeps both runs' formatting where they remain.
    const auto lead = o.xml(o.slideParts[0]);
    const XmlNode* title = o.shapes(*lead)[0];
    // The first title paragraph still has two child elements, its two runs. Had the exporter
    // replaced the paragraph's text as a whole, one run and its formatting would be gone.
    ASSERT_EQ(title->child(kNsP, "txBody")->child(kNsA, "p")->elements().size(), 2u);

    // The master is filled once, with the first page's values.
    const auto master = o.xml("ppt/slideMasters/slideMaster1.xml");
    // The master is shared by the slides, so there is one text for the whole file and it can show
    // only one page's values. "page 1" here, after three pages were exported, proves that the
    // later pages did not fill it again.
    bool masterFilled = false;
    for (XmlNode* shape : o.shapes(*master))
        masterFilled |= shapeText(*shape) == QStringLiteral("MASTER Matrix page 1");
    EXPECT_TRUE(masterFilled);

    EXPECT_TRUE(o.hasText(1, QStringLiteral("Slide 1: Product Risks")));
    EXPECT_TRUE(o.hasText(1, QStringLiteral("DECORATION Plant <A&B> <Quarterly <Review> & More>")));
    EXPECT_TRUE(o.hasText(1, QStringLiteral("BODY PLACEHOLDER")));
    // With the leading slide at index 0 and page 1 at index 1, the slide index equals the page
    // number: s = 2 is page 2, whose group is Problems. These slides are added by the exporter on
    // the titleOnly layout, and the template's decorations are copied onto them.
    for (size_t s = 2; s < 4; ++s) {
        const QString page = QString::number(s);
        EXPECT_EQ(o.layoutType(s), QStringLiteral("titleOnly")) << s;
        EXPECT_TRUE(o.hasText(
            s, QStringLiteral("Slide %1: %2").arg(page, s == 2 ? "Problems" : "Process")));
        EXPECT_TRUE(
            o.hasText(s, QStringLiteral("DECORATION Plant <A&B> <Quarterly <Review> & More>")));
        EXPECT_FALSE(o.hasText(s, QStringLiteral("BODY PLACEHOLDER")))
            << "other placeholders stay behind";
        const auto root = o.xml(o.slideParts[s]);
        int titles = 0;
        int pictures = 0;
        // Decorations are copied onto a slide that already has shapes, so their ids could clash.
        // The set takes each id once, and insert reports false for a repeat. The walk covers the
        // whole tree, so shapes inside groups and the tree's own id are included.
        std::set<QString> ids;
        for (XmlNode* shape : o.shapes(*root)) {
            titles += isTitlePlaceholder(*shape) ? 1 : 0;
            pictures += shape->is(kNsP, "pic") ? 1 : 0;
        }
        EXPECT_EQ(titles, 1) << "the pasted title copy is removed";
        EXPECT_EQ(pictures, 1);
        // Shape ids are unique on the slide.
        const std::function<void(const XmlNode&)> collect = [&](const XmlNode& n) {
            if (!n.isText && n.local == QLatin1String("cNvPr")) {
                EXPECT_TRUE(ids.insert(n.attribute(QStringLiteral("id"))).second);
            }
            for (const auto& c : n.children) collect(*c);
        };
        collect(*root);
    }
    // The picture fills the landscape picture area.
    const auto second = o.xml(o.slideParts[2]);
    // The picture is the last shape, in front of the decorations. Positions are in EMU, 12700 to a
    // point, so the left edge of 29 points is written as 368300.
    const XmlNode* pic = o.shapes(*second).back();
    const XmlNode* off = pic->child(kNsP, "spPr")->child(kNsA, "xfrm")->child(kNsA, "off");
    EXPECT_EQ(off->attribute(QStringLiteral("x")), QString::number(29 * 12700));
    // The flag is global, so an export that used a template must have cleared it by the time it
    // finishes, or the next one would start with it set.
    EXPECT_TRUE(gPptTemplateUsed == false);
}

TEST_F(PptExportTest, PictureDecorationsKeepTheirPictures) {
    // The page slide of the template carries a logo picture.
    const QByteArray zip = zipFolder(QStringLiteral(KORVA_PPTX_FIXTURE_DIR), [](Package& p) {
        QImage logo(8, 8, QImage::Format_RGB32);
        logo.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        logo.save(&buffer, "PNG");
        // Adding a picture to a package takes three steps: the part itself, a content type for its
        // extension, and a relationship from the slide that shows it. Without the second,
        // readOutput would report logo.png as having no content type.
        p.set("ppt/media/logo.png", png);
        p.addDefault(QStringLiteral("png"), QStringLiteral("image/png"));
        // The existing relationships are read, extended and written back, because setting just the
        // new one would drop the slide's layout. The id rId7 is the link to r:embed in the picture
        // XML below, and the two must agree.
        auto rels = p.relationships("ppt/slides/slide2.xml");
        rels.push_back({QStringLiteral("rId7"), QLatin1String(pptx::kRelImage),
                        QStringLiteral("../media/logo.png"), false});
        p.setRelationships("ppt/slides/slide2.xml", rels);
        QByteArray slide = p.data("ppt/slides/slide2.xml");
        slide.replace("</p:spTree>",
                      "<p:pic><p:nvPicPr><p:cNvPr id=\"9\" name=\"Logo\"/><p:cNvPicPr/><p:nvPr/>"
                      "</p:nvPicPr><p:blipFill><a:blip r:embed=\"rId7\"/><a:stretch><a:fillRect/>"
                      "</a:stretch></p:blipFill><p:spPr><a:xfrm><a:off x=\"8500000\" y=\"50000\"/>"
                      "<a:ext cx=\"500000\" cy=\"500000\"/></a:xfrm><a:prstGeom prst=\"rect\">"
                      "<a:avLst/></a:prstGeom></p:spPr></p:pic></p:spTree>");
        p.set("ppt/slides/slide2.xml", slide);
    });
    WriteFile(program + "tmpl_report_l.pptx", zip);
    const std::string file = out + "logo.pptx";
    ASSERT_TRUE(Export(file, {makePage({"a"}), makePage({"b"})}, {"page=1", "page=2"}));
    Output o;
    readOutput(file, o); // every relationship resolves
    ASSERT_EQ(o.slideParts.size(), 3u);
    const auto later = o.xml(o.slideParts[2]);
    const auto rels = o.package.relationships(o.slideParts[2]);
    int logos = 0;
    for (const XmlNode* shape : o.shapes(*later)) {
        // The slide has two pictures, the page itself and the logo. The relationship id may differ
        // from the template's rId7 after copying, so the logo is recognised by the part its id
        // leads to on this slide. A copy that kept the XML but not the relationship would count 0.
        if (!shape->is(kNsP, "pic")) continue;
        const QString id =
            shape->child(kNsP, "blipFill")->child(kNsA, "blip")->attributeNs(pptx::kNsR, "embed");
        for (const pptx::Relationship& r : rels)
            if (r.id == id && Package::resolve(o.slideParts[2], r.target) == "ppt/media/logo.png")
                ++logos;
    }
    EXPECT_EQ(logos, 1);
}

TEST_F(PptExportTest, ClassificationCoverKeepsTheMarkingOnly) {
    installTemplate();
    // The settings file sits next to the template and moves the picture area for landscape pages.
    // With left=100 the ordinary page's picture starts at 100 * 12700 = 1270000, while the cover's
    // stays at 29 * 12700 = 368300.
    std::ofstream(program + "tmpl_report.ini") << "[PPXL]\nleft=100\ntop=40\n";
    const std::string file = out + "cover.pptx";
    ASSERT_TRUE(Export(file, {makePage({"p"}), makePage({"cover"})},
                       {"page=1", "riskgrp=\x04"
                                  "element=\x04"
                                  "classCover=1\x04secclass=SECRET"}));
    Output o;
    readOutput(file, o);
    ASSERT_EQ(o.slideParts.size(), 3u);
    const auto cover = o.xml(o.slideParts[2]);
    EXPECT_EQ(cover->attribute(QStringLiteral("showMasterSp")), QStringLiteral("0"));
    const auto shapes = o.shapes(*cover);
    // Two shapes are left, the marking and the page picture, so neither a title nor the template's
    // decorations were put on the cover. The exact count also makes shapes[1] below valid.
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapeText(*shapes[0]), QStringLiteral("SECRET"));
    // The cover area keeps the default whatever the settings say; other pages take theirs.
    const auto x = [](const XmlNode* s) {
        return s->child(kNsP, "spPr")
            ->child(kNsA, "xfrm")
            ->child(kNsA, "off")
            ->attribute(QStringLiteral("x"));
    };
    EXPECT_EQ(x(shapes[1]), QString::number(29 * 12700));
    const auto first = o.xml(o.slideParts[1]);
    EXPECT_EQ(x(o.shapes(*first).back()), QString::number(100 * 12700));
}

TEST_F(PptExportTest, IndividualObjectsTakeTheMarkersOff) {
    // One text for each treatment: no marker, right, centred, boxed, and a boxed marker with
    // nothing after it. D0 and FF stand in literals of their own because the C of Centre and the B
    // of Boxed are hex digits and would be read as part of the escape.
    const std::vector<std::string> texts = {"Plain", "\xACRight",
                                            "\xD0"
                                            "Centre",
                                            "\xFF"
                                            "Boxed",
                                            "\xFF"};
    // Without a marker shape anywhere, fixed boxes are 230 x 16 points.
    {
        const std::string file = out + "objects.pptx";
        ASSERT_TRUE(Export(file, {makePage(texts)}, {"page=1"}, true));
        Output o;
        readOutput(file, o);
        ASSERT_EQ(o.slideParts.size(), 1u);
        EXPECT_FALSE(anyMarkerCharacter(o));
        const auto root = o.xml(o.slideParts[0]);
        // The map holds pointers into root, so it must not outlive this block. Looking up with
        // at() throws when a text is missing, which fails the test with a clear cause and avoids a
        // null pointer in the chain of child() calls.
        std::map<QString, const XmlNode*> byText;
        int lines = 0;
        for (const XmlNode* shape : o.shapes(*root)) {
            byText[shapeText(*shape)] = shape;
            lines += shape->is(kNsP, "cxnSp") ? 1 : 0;
        }
        EXPECT_EQ(lines, 1);
        const auto algn = [&](const QString& t) {
            return byText.at(t)
                ->child(kNsP, "txBody")
                ->child(kNsA, "p")
                ->child(kNsA, "pPr")
                ->attribute(QStringLiteral("algn"));
        };
        EXPECT_EQ(algn(QStringLiteral("Plain")), QStringLiteral("l"));
        EXPECT_EQ(algn(QStringLiteral("Right")), QStringLiteral("r"));
        EXPECT_EQ(algn(QStringLiteral("Centre")), QStringLiteral("ctr"));
        const XmlNode* boxed = byText.at(QStringLiteral("Boxed"));
        const XmlNode* ext = boxed->child(kNsP, "spPr")->child(kNsA, "xfrm")->child(kNsA, "ext");
        // 230 points are 2921000 EMU and 16 points are 203200. The box has a fixed size with
        // wrapping on and the text in the middle of its height, unlike a plain text that is placed
        // where it was drawn.
        EXPECT_EQ(ext->attribute(QStringLiteral("cx")), QString::number(230 * 12700));
        EXPECT_EQ(ext->attribute(QStringLiteral("cy")), QString::number(16 * 12700));
        const XmlNode* body = boxed->child(kNsP, "txBody")->child(kNsA, "bodyPr");
        EXPECT_EQ(body->attribute(QStringLiteral("wrap")), QStringLiteral("square"));
        EXPECT_EQ(body->attribute(QStringLiteral("anchor")), QStringLiteral("ctr"));
        EXPECT_TRUE(byText.count(QString())) << "a text that is only a marker becomes empty";
    }
    // The page's own marker rectangle gives the size and leaves the slide.
    {
        // Same texts, but now the page brings a marker rectangle 1500 pixels wide. The box width
        // becomes 165.5 * 12700 = 2101850 EMU in place of the 230 points above, and the marker
        // itself is no longer among the shapes.
        const std::string file = out + "marker.pptx";
        ASSERT_TRUE(Export(file, {makePage(texts, true)}, {"page=1"}, true));
        Output o;
        readOutput(file, o);
        const auto root = o.xml(o.slideParts[0]);
        for (const XmlNode* shape : o.shapes(*root)) {
            EXPECT_NE(solidFillRgb(*shape), QStringLiteral("011001"));
            if (shapeText(*shape) == QLatin1String("Boxed")) {
                const XmlNode* ext =
                    shape->child(kNsP, "spPr")->child(kNsA, "xfrm")->child(kNsA, "ext");
                EXPECT_EQ(ext->attribute(QStringLiteral("cx")),
                          QString::number(qRound64(165.5 * 12700)));
            }
        }
    }
    // With the template, its marker shape (300 x 20 points) comes first in index order.
    {
        installTemplate();
        const std::string file = out + "template-objects.pptx";
        ASSERT_TRUE(Export(file, {makePage(texts, true)}, {"page=1"}, true));
        Output o;
        readOutput(file, o);
        EXPECT_FALSE(anyMarkerCharacter(o));
        // Index 1, because with the template the opening slide comes first and page 1 goes onto
        // the slide after it.
        const auto root = o.xml(o.slideParts[1]);
        int markers = 0;
        for (const XmlNode* shape : o.shapes(*root)) {
            markers += solidFillRgb(*shape) == QLatin1String("011001") ? 1 : 0;
            if (shapeText(*shape) == QLatin1String("Boxed")) {
                const XmlNode* ext =
                    shape->child(kNsP, "spPr")->child(kNsA, "xfrm")->child(kNsA, "ext");
                EXPECT_EQ(ext->attribute(QStringLiteral("cx")), QString::number(300 * 12700));
                EXPECT_EQ(ext->attribute(QStringLiteral("cy")), QString::number(20 * 12700));
            }
        }
        EXPECT_EQ(markers, 1) << "only the first marker counts; the page's own stays";
    }
}

TEST_F(PptExportTest, CancelledExportLeavesTheEarlierFile) {
    installTemplate();
    const std::string file = out + "keep.pptx";
    // The target exists before the export begins. Its content after a cancelled run with two pages
    // already handed over shows that pages are not written to the target as they arrive, and the
    // folder listing shows that no working file is left beside it.
    WriteFile(file, "EARLIER");
    PptExport e;
    ASSERT_TRUE(e.BeginPowerPointExport(platform::NativePath(file), true, false));
    EXPECT_TRUE(e.ExportPageToPowerPoint(makePage({"1"}), "page=1"));
    EXPECT_TRUE(e.ExportPageToPowerPoint(makePage({"2"}), "page=2"));
    EXPECT_FALSE(e.FinishPowerPointExport(true, false));
    EXPECT_EQ(ReadFile(file), "EARLIER");
    EXPECT_EQ(Files(out), std::vector<std::string>{"keep.pptx"});
}

TEST_F(PptExportTest, RefusalsWriteNothing) {
    // One way to make Begin refuse. prepare sets up the program folder, output is the target, and
    // message is a piece of text that the single message shown must contain, mostly the name of
    // the file at fault.
    struct Case {
        const char* what;
        std::function<void(PptExportTest&)> prepare;
        std::string output; // in the program folder when it starts with "@"
        const char* message;
    };
    const Case cases[] = {
        {"the output is the template in other letter case",
         [](PptExportTest& t) { t.installTemplate(); }, "@TMPL_REPORT_L.PPTX",
         "cannot overwrite the source template file"},
        {"a truncated template",
         [](PptExportTest& t) {
             // The directory of a zip file is at its end, so half of the bytes still begin like an
             // archive but cannot be opened as one.
             const QByteArray zip = zipFolder(QStringLiteral(KORVA_PPTX_FIXTURE_DIR));
             WriteFile(t.program + "tmpl_report_l.pptx", zip.left(zip.size() / 2));
         },
         "out.pptx", "tmpl_report_l.pptx"},
        {"a template that is no zip",
         [](PptExportTest& t) { WriteFile(t.program + "tmpl_report.pptx", "not a presentation"); },
         "out.pptx", "tmpl_report.pptx"},
        {"a template with a document type",
         [](PptExportTest& t) {
             // An entity that would pull in another file is refused before use.
             const QString folder = QString::fromStdString(testenv::makeScratchFolder());
             // The trailing "/." copies the content of the fixture folder and not the folder
             // itself, hidden files included, so the copy can be edited and zipped while the
             // fixture stays as it is.
             QProcess::execute(
                 QStringLiteral("cp"),
                 {QStringLiteral("-r"), QStringLiteral(KORVA_PPTX_FIXTURE_DIR "/."), folder});
             QFile slide(folder + QStringLiteral("/ppt/slides/slide2.xml"));
             EXPECT_TRUE(slide.open(QIODevice::ReadOnly));
             QByteArray xml = slide.readAll();
             slide.close();
             // The declaration is put in front of the root element, the place where XML allows a
             // document type. The rest of the slide stays valid, so the document type is the one
             // reason for refusing it, and the message has to name the slide part.
             xml.replace("<p:sld ",
                         "<!DOCTYPE p:sld [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><p:sld ");
             EXPECT_TRUE(slide.open(QIODevice::WriteOnly | QIODevice::Truncate));
             slide.write(xml);
             slide.close();
             WriteFile(t.program + "tmpl_report_l.pptx", zipFolder(folder));
         },
         "out.pptx", "slide2.xml"},
    };
    for (const Case& c : cases) {
        ui.clear();
        // Each case gets a new program folder, so a broken template from one case cannot be picked
        // up by the next. The fixture's program member is changed as well, because the prepare
        // functions write through it.
        program = testenv::makeScratchFolder() + "/";
        platform::setProgramFolderForTests(program);
        c.prepare(*this);
        // For a leading @ the rest is a name in the program folder: "@TMPL_REPORT_L.PPTX" becomes
        // the template's own path in capitals. Even where the file system tells letter case apart,
        // this has to be refused.
        const std::string target =
            c.output[0] == '@' ? program + c.output.substr(1) : out + c.output;
        const std::string before = ReadFile(program + "tmpl_report_l.pptx");
        PptExport e;
        EXPECT_FALSE(e.BeginPowerPointExport(platform::NativePath(target), true, false)) << c.what;
        // Exactly one message is expected, and this is an ASSERT because calls()[0] is read next.
        ASSERT_EQ(ui.calls().size(), 1u) << c.what;
        EXPECT_NE(ui.calls()[0].text.find(c.message), std::string::npos)
            << c.what << ": " << ui.calls()[0].text;
        EXPECT_FALSE(QFile::exists(QString::fromStdString(out + "out.pptx"))) << c.what;
        EXPECT_EQ(ReadFile(program + "tmpl_report_l.pptx"), before) << c.what;
    }
}

TEST_F(PptExportTest, PortraitWithoutTemplateIsAPortraitPresentation) {
    installTemplate(); // a landscape template never serves a portrait export
    const std::string file = out + "portrait.pptx";
    ASSERT_TRUE(Export(file, {makePage({"p"})}, {"page=1"}, false, false));
    Output o;
    readOutput(file, o);
    // A single slide also shows that the template was passed over, since using it would have added
    // its opening slide. The size is that of a 7.5 by 10 inch page at 914400 EMU to the inch, the
    // landscape size turned on its side.
    ASSERT_EQ(o.slideParts.size(), 1u);
    const auto presentation = o.xml(o.presentationPart);
    const XmlNode* size = presentation->child(kNsP, "sldSz");
    EXPECT_EQ(size->attribute(QStringLiteral("cx")), QStringLiteral("6858000"));
    EXPECT_EQ(size->attribute(QStringLiteral("cy")), QStringLiteral("9144000"));
}

// LibreOffice Impress reads what we write: one PDF page per slide, with the filled tokens.
TEST_F(PptExportTest, ImpressConvertsTheOutput) {
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) GTEST_SKIP() << "soffice is not installed";
    installTemplate();
    const std::string file = out + "impress.pptx";
    ASSERT_TRUE(Export(
        file, {makePage({"a"}), makePage({"b"}), makePage({"\xFFWrapped box text"}, true)},
        {"page=1\x04riskgrp=Alpha", "page=2\x04riskgrp=Beta", "page=3\x04riskgrp=Gamma"}, true));
    const QString folder = QString::fromStdString(out);
    QProcess process;
    process.start(
        soffice,
        {QStringLiteral("-env:UserInstallation=file://") + folder + QStringLiteral("profile"),
         QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
         QStringLiteral("--outdir"), folder, QString::fromStdString(file)});
    ASSERT_TRUE(process.waitForFinished(180000));
    const QString pdf = folder + QStringLiteral("impress.pdf");
    // The result is judged by whether the PDF exists, not by the exit code, so an installation
    // without the presentation module skips the test and does not fail it.
    if (!QFile::exists(pdf))
        GTEST_SKIP() << "soffice cannot convert presentations here (Impress missing)";
    // Runs a tool and returns what it printed. If the tool is missing or gives no output the
    // string is empty, and the text checks below then fail.
    const auto run = [](const QString& program, const QStringList& args) {
        QProcess p;
        p.start(program, args);
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    // Four pages: the template's opening slide and one slide for each of the three exported pages.
    // The \b at the end keeps a count such as 40 from matching.
    EXPECT_TRUE(run(QStringLiteral("pdfinfo"), {pdf})
                    .contains(QRegularExpression(QStringLiteral("Pages:\\s+4\\b"))));
    const QString text = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Slide 1: Alpha"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Slide 3: Gamma"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("MASTER Matrix page 1")));
    EXPECT_TRUE(text.contains(QStringLiteral("Wrapped box text")));
    // A rendered slide to look at, left in the build folder.
    QProcess::execute(QStringLiteral("pdftoppm"),
                      {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                       QStringLiteral("-f"), QStringLiteral("3"), QStringLiteral("-l"),
                       QStringLiteral("3"), pdf,
                       QStringLiteral(KORVA_TEST_OUTPUT_DIR "/pptx-template-slide")});
}

// The graphic reports of the demonstration element run to a presentation file: one slide per
// page the screen run shows, and no marker character anywhere with individual objects.
class PresentationReports : public PptExportTest {
public:
    // The base set-up comes first so that the message boxes, folders and clock are in place before
    // the demonstration element is built. The element is then opened, its risk groups get all
    // their extract scope bits set, and the primary filter is reset and applied, so the reports
    // run on unfiltered data.
    void SetUp() override {
        PptExportTest::SetUp();
        auto demo = makeDemoProgrammeElement(TodayJulian());
        element = appendOpenElement(demo);
        for (TRiskType& group : element->riskTypes) group.filterBits[fmExtractScope].fill(0xFF);
        SetFilterElementCount(128);
        setResetFilterValues(gPrimaryFilter);
        ApplyFilterToElements(OpenElements(gElements.data(), gElementCount), gPrimaryFilter,
                              fmPrimary, -1);
    }
    // Static so that it can be handed to generatorOf as a plain function that supplies the
    // workspace. It reads the global list of open elements at the time of the call, so SetUp must
    // have opened the element by then.
    static ReportWorkspace Demo() {
        ReportWorkspace workspace;
        workspace.elements = OpenElements(gElements.data(), gElementCount);
        workspace.currentElementIndex = 0;
        workspace.overviewRows = buildOverviewRows;
        return workspace;
    }
    TElement* element = nullptr;
};

// Takes the place of the viewer window in a screen run: it notes the number of pages and returns
// at once, so the test does not wait for a user.
class PageCountingHost : public QtReportHost {
public:
    size_t pages = 0;
    int showViewer(TWmfReport& report) override {
        pages = report.Pages.size();
        return 2;
    }
};

TEST_F(PresentationReports, EachGraphicReportGivesOneSlidePerPage) {
    QStringList files;
    for (const int32_t kind : {rkRiskMatrix, rkRiskDetail, rkSummary, rkOverview}) {
        TReportOpts opts = defaultReportOpts(static_cast<ReportKind>(kind));
        opts.title = "Quarterly Review";
        PageCountingHost screen;
        screen.workspace = Demo();
        bool printed = false;
        // The screen run works on its own copy, so anything it changes in the options cannot reach
        // the file export that is compared with it.
        TReportOpts screenOpts = opts;
        const ReportGenerator generate = generatorOf(kind, Demo);
        ASSERT_TRUE(generate);
        // The screen run through the same generator counts the pages.
        switch (kind) {
        case rkRiskMatrix:
            PrintMatrixReport(screen, pdScreen, screenOpts, printed);
            break;
        case rkRiskDetail:
            PrintRiskDetailReport(screen, pdScreen, screenOpts, printed);
            break;
        case rkSummary:
            PrintSummaryReport(screen, pdScreen, screenOpts, printed);
            break;
        default:
            PrintOverviewReport(screen, pdScreen, screenOpts, printed);
            break;
        }
        ASSERT_GT(screen.pages, 0u) << kind;
        // Indexed by the report kind, so the order of the names has to follow the values of the
        // kinds used in the loop; the empty entries fill the places before them.
        const char* const names[] = {"", "", "risk-matrix", "risk-detail", "summary", "overview"};
        const std::string file = out + names[kind] + ".pptx";
        opts.fileName = file;
        opts.individualObjects = kind == rkRiskDetail;
        ui.clear();
        // The answer has to be queued before the run, because the question whether to open the new
        // file comes up inside generate.
        ui.queueAnswer(platform::idNo); // do not open the file
        generate(pdFile, opts, printed);
        Output o;
        readOutput(file, o);
        // No template is installed in this fixture, so there is no opening slide and the two
        // counts must be equal. With a template the file would have one slide more.
        EXPECT_EQ(o.slideParts.size(), screen.pages) << kind;
        EXPECT_FALSE(anyMarkerCharacter(o)) << kind;
        ASSERT_FALSE(ui.calls().empty());
        EXPECT_NE(ui.calls().back().text.find("Presentation file created."), std::string::npos)
            << ui.calls().back().text;
        EXPECT_FALSE(gPptTemplateUsed);
        files << QString::fromStdString(file);
    }
    // Rendered by LibreOffice where it is installed: a slide of each kind to look at, left in
    // the build folder, and the page counts.
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    // A plain return and not a skip: the checks on the exported files have been made by now, and a
    // skip would report the test as not run. The files go to LibreOffice together, so one start
    // serves all four.
    if (soffice.isEmpty()) return;
    const QString folder = QString::fromStdString(out);
    QProcess process;
    process.start(soffice, QStringList{QStringLiteral("-env:UserInstallation=file://") + folder +
                                           QStringLiteral("profile"),
                                       QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                                       QStringLiteral("pdf"), QStringLiteral("--outdir"), folder} +
                               files);
    ASSERT_TRUE(process.waitForFinished(300000));
    for (const QString& file : files) {
        // Cuts the four letters of pptx and keeps the dot, so "summary.pptx" becomes
        // "summary.pdf", the name LibreOffice gives its output.
        const QString pdf = file.left(file.size() - 4) + QStringLiteral("pdf");
        if (!QFile::exists(pdf)) GTEST_SKIP() << "soffice cannot convert presentations here";
        const QString name = QFileInfo(file).completeBaseName();
        QProcess::execute(QStringLiteral("pdftoppm"),
                          {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("50"),
                           QStringLiteral("-f"), QStringLiteral("2"), QStringLiteral("-l"),
                           QStringLiteral("2"), pdf,
                           QStringLiteral(KORVA_TEST_OUTPUT_DIR "/pptx-") + name});
    }
}

// The pictures a presentation file holds for its slides, decoded.
std::vector<QImage> slidePictures(const Output& o) {
    // Goes through the relationships of each slide and keeps the targets that are PNG parts, so
    // layouts and other links fall away. The conversion to ARGB32 gives the pictures one pixel
    // format with an alpha value, which darkShare and the symbol test read.
    std::vector<QImage> pictures;
    for (const std::string& slide : o.slideParts)
        for (const pptx::Relationship& r : o.package.relationships(slide)) {
            const std::string part = Package::resolve(slide, r.target);
            if (!part.ends_with(".png")) continue;
            pictures.push_back(
                QImage::fromData(o.package.data(part)).convertToFormat(QImage::Format_ARGB32));
        }
    return pictures;
}

// The share of a picture's drawn (opaque) pixels that are dark.
double darkShare(const QImage& image) {
    // Pixels with an alpha below 200, the background and soft edges, are not counted, so the share
    // does not depend on how much empty space surrounds the symbol. With 100 opaque pixels of
    // which 60 are dark the result is 0.6. A picture with nothing drawn gives 0 and not a division
    // by zero.
    int64_t drawn = 0, dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qAlpha(p) < 200) continue;
            ++drawn;
            dark += qRed(p) < 0x60 && qGreen(p) < 0x60 && qBlue(p) < 0x60 ? 1 : 0;
        }
    return drawn == 0 ? 0.0 : static_cast<double>(dark) / static_cast<double>(drawn);
}

TEST_F(PptExportTest, SymbolPicturesTakeTheBrushOfTheirPlace) {
    ReportPage page = makePage({});
    // Each symbol is preceded by a brush of its own, and the page already has an orange one from
    // makePage. A converter that used the page's first or last brush for its pictures would give
    // at least one symbol the wrong colour.
    const auto symbol = [&](TColor brushColor, char level, int32_t x) {
        DrawOp brush;
        brush.kind = DrawOp::Kind::Brush;
        brush.brush = {brushColor, BrushStyle::Solid};
        page.ops.push_back(brush);
        DrawOp op;
        op.kind = DrawOp::Kind::LevelSymbol;
        op.level = level;
        op.x1 = x;
        op.y1 = 2000;
        op.x2 = 120;
        page.ops.push_back(op);
    };
    symbol(0x000000, 'H', 1000);
    symbol(0x0000FF, 'M', 2000); // red in the stored colour order
    // These pointers refer to elements of shapes, which is const and lives to the end of the test,
    // so they stay valid. The page's box and line are other kinds of shape, hence exactly two
    // pictures.
    std::vector<const GenShape*> pictures;
    const std::vector<GenShape> shapes = pageShapes(page, kDefaultLandscapeArea);
    for (const GenShape& s : shapes)
        if (s.kind == GenShape::Kind::Picture) pictures.push_back(&s);
    ASSERT_EQ(pictures.size(), 2u);
    // The middle of each symbol is filled with its brush.
    const QRgb expected[] = {qRgb(0, 0, 0), qRgb(0xFF, 0, 0)};
    for (size_t i = 0; i < 2; ++i) {
        const QImage image =
            QImage::fromData(pictures[i]->png).convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(image.isNull());
        // The symbol's square is the middle third of its picture.
        const QRgb centre = image.pixel(image.width() / 2, image.height() / 2);
        EXPECT_EQ(qAlpha(centre), 255) << i;
        // The mask removes the alpha byte, which the line before has checked, and compares red,
        // green and blue alone. The stored 0x0000FF has to come out as qRgb(0xFF, 0, 0), so red
        // and blue must be swapped on the way to the picture.
        EXPECT_EQ(centre & 0xFFFFFF, expected[i] & 0xFFFFFF) << i;
    }
}

TEST_F(PresentationReports, IndividualObjectsKeepTheSymbolsDrawn) {
    for (const int32_t kind : {rkSummary, rkRiskMatrix}) {
        TReportOpts opts = defaultReportOpts(static_cast<ReportKind>(kind));
        opts.color = true;
        opts.individualObjects = true;
        opts.fileName = out + "symbols-" + std::to_string(kind) + ".pptx";
        ui.clear();
        ui.queueAnswer(platform::idNo);
        bool printed = false;
        generatorOf(kind, Demo)(pdFile, opts, printed);
        Output o;
        readOutput(opts.fileName, o);
        const std::vector<QImage> pictures = slidePictures(o);
        ASSERT_FALSE(pictures.empty()) << kind;
        // Every symbol is drawn in its level's text colour: on the demo's low and medium
        // boxes that is black, so some symbols are mostly dark; none is empty.
        int32_t darkSymbols = 0;
        for (const QImage& picture : pictures) {
            // The search stops at the first pixel that is not fully transparent, in both loops,
            // since one is enough to show that the symbol was drawn.
            bool drawn = false;
            for (int y = 0; y < picture.height() && !drawn; ++y)
                for (int x = 0; x < picture.width() && !drawn; ++x)
                    drawn = qAlpha(picture.pixel(x, y)) > 0;
            EXPECT_TRUE(drawn) << kind;
            darkSymbols += darkShare(picture) > 0.5 ? 1 : 0;
        }
        EXPECT_GT(darkSymbols, 0) << kind;
    }
}

TEST_F(PresentationReports, ViewerExportsAPageRange) {
    TReportOpts opts = defaultReportOpts(rkRiskMatrix);
    opts.title = "Range";
    // A screen run whose pages stay for the viewer built here.
    class KeepingHost : public QtReportHost {
    public:
        // The report is passed on while PrintMatrixReport is still running, so the viewer in the
        // callback has to be created, used and destroyed before this returns.
        std::function<void(TWmfReport&)> onViewer;
        int showViewer(TWmfReport& report) override {
            onViewer(report);
            return 2;
        }
    } keeping;
    keeping.workspace = Demo();
    bool checked = false;
    keeping.onViewer = [&](TWmfReport& report) {
        // A failing ASSERT leaves only this lambda. checked then stays false and the test's last
        // line fails too, as it also does when the viewer is not reached at all.
        ASSERT_GE(report.Pages.size(), 3u);
        TfrmReport viewer(report);
        TExportOpts range;
        range.fileName = out + "range.pptx";
        // Mode 1 is the page range, the value the dialog gives when its range button is chosen.
        // Page numbers count from 1 and both ends belong to the range, so 2 to 3 gives two slides.
        range.rangeMode = 1;
        range.fromPage = 2;
        range.toPage = 3;
        range.pageCount = viewer.pageCount();
        EXPECT_TRUE(viewer.exportPages(range));
        EXPECT_EQ(viewer.exportFileName(), out + "range.pptx");
        Output o;
        readOutput(out + "range.pptx", o);
        EXPECT_EQ(o.slideParts.size(), 2u);
        // An empty to-edit exports to the last page.
        range.fileName = out + "rest.pptx";
        range.toPage = 99999;
        EXPECT_TRUE(viewer.exportPages(range));
        Output rest;
        readOutput(out + "rest.pptx", rest);
        // The range starts at page 2, so one page is missing from the full count. 99999 is beyond
        // the last page and must be cut back to it, not refused.
        EXPECT_EQ(rest.slideParts.size(), report.Pages.size() - 1);
        checked = true;
    };
    bool printed = false;
    PrintMatrixReport(keeping, pdScreen, opts, printed);
    EXPECT_TRUE(checked);
}

TEST_F(PptExportTest, ExportDialogRangeAndFile) {
    TExportOpts opts;
    opts.fileName = "";
    opts.fromPage = 9; // outside: 1
    opts.toPage = 0;   // below: the page count
    opts.pageCount = 5;
    TfrmReportsExportDlg dialog(opts);
    EXPECT_EQ(dialog.fromEdit->text(), QStringLiteral("1"));
    EXPECT_EQ(dialog.toEdit->text(), QStringLiteral("5"));
    EXPECT_FALSE(dialog.okBtn->isEnabled()); // no file yet
    // A wrong extension asks again silently; an existing file asks before it is taken, and is
    // left on disk.
    const std::string existing = out + "old.PPTX";
    WriteFile(existing, "OLD");
    std::vector<std::string> picks = {out + "report.doc", existing};
    // Hands out the prepared names one by one and then empty strings, which count as a cancelled
    // file dialog. Without that end, a dialog that asks again after each unsuitable name would
    // never come back.
    dialog.saveFileDialog = [&](const std::string&) {
        std::string next = picks.empty() ? std::string() : picks.front();
        if (!picks.empty()) picks.erase(picks.begin());
        return next;
    };
    ui.queueAnswer(platform::idYes);
    dialog.selectFile();
    EXPECT_EQ(dialog.fileName(), existing);
    // One message for two picks: the name ending in .doc was turned down without a word, and
    // old.PPTX led to the overwrite question. Its extension in capitals is accepted.
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_NE(ui.calls()[0].text.find("will\rbe overwritten"), std::string::npos);
    EXPECT_TRUE(dialog.okBtn->isEnabled());
    // Page range messages.
    dialog.pagesRB->setChecked(true);
    // While From holds no valid page the To field stays disabled, and OK reports the From value
    // before it compares the two.
    dialog.fromEdit->setText(QStringLiteral("0"));
    EXPECT_FALSE(dialog.toEdit->isEnabled());
    dialog.okClick();
    EXPECT_EQ(ui.calls().back().text,
              "The 'From' value cannot be empty and must be a positive value.");
    EXPECT_EQ(ui.calls().back().caption, "Export");
    dialog.fromEdit->setText(QStringLiteral("4"));
    dialog.toEdit->setText(QStringLiteral("2"));
    dialog.okClick();
    EXPECT_EQ(ui.calls().back().text, "The 'From' value cannot be greater than the 'To' value.");
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    // With To empty the range is open at its end, and OK accepts it. options() then gives 99999,
    // the value that ViewerExportsAPageRange exports up to the last page.
    dialog.toEdit->clear();
    dialog.okClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const TExportOpts chosen = dialog.options();
    EXPECT_EQ(chosen.rangeMode, 1);
    EXPECT_EQ(chosen.fromPage, 4);
    EXPECT_EQ(chosen.toPage, 99999);
    EXPECT_EQ(ReadFile(existing), "OLD");

    // One page: no range to choose.
    opts.pageCount = 1;
    TfrmReportsExportDlg single(opts);
    EXPECT_FALSE(single.pagesRB->isEnabled());
    EXPECT_FALSE(single.fromEdit->isEnabled());
}

// The file dialogs of the viewer's Export and of the Print Report dialog start where reports go,
// not in the folder the program was started from, with the report's name; after a choice in
// either, both start in the folder chosen last.
TEST_F(PptExportTest, ExportFileDialogsStartWhereReportsGoThenInTheLastFolder) {
    // The folder chosen last is kept in the reporting state, which both dialogs share and which
    // outlives them. It is reset here so that an earlier test cannot set the starting folder, and
    // at the end so that this one does not affect the next.
    resetReportingState();
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // On a build machine the documents folder may not exist yet, so it is made first.
    ASSERT_TRUE(QDir().mkpath(documents));
    const std::string docs = platform::toCp1252(documents) + "/";
    TExportOpts opts;
    opts.pageCount = 1;
    std::vector<std::string> offered;
    std::string pick;
    // Notes the path a dialog would open with and answers with the current value of pick. Captured
    // by reference, so setting pick later changes the answer for dialogs that already hold this
    // function; an empty pick means cancelled.
    const auto dialog = [&](const std::string& start) {
        offered.push_back(start);
        return pick;
    };
    // Nothing chosen yet: the report's name where reports go, never a bare ".pptx".
    TfrmReportsExportDlg unnamed(opts);
    unnamed.saveFileDialog = dialog;
    // Both calls are cancelled, so no folder is remembered and the second still starts in the
    // documents folder. They differ in the name alone: a general one first, then the report's.
    unnamed.selectFile();
    unnamed.reportName = "Risk Matrix Report";
    unnamed.selectFile();
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0], docs + "Korva4 report.pptx");
    EXPECT_EQ(offered[1], docs + "Risk Matrix Report.pptx");

    ReportDialogServices services;
    TdlgReportOpts print(rkSummary, 0, services);
    print.saveFileDialog = dialog;
    print.FileNameLBL->clear();
    // The first real choice of the test. It changes the shared last folder from documents to out,
    // which the checks on offered[3] and offered[4] build on.
    pick = out + "deck.pptx";
    print.getOutputFileDLGClick();
    ASSERT_EQ(offered.size(), 3u);
    EXPECT_EQ(offered[2], docs + "Summary Report.pptx");
    EXPECT_EQ(print.FileNameLBL->text(), QString::fromStdString(out + "deck.pptx"));
    // The kind keeps the folder of its file for the next session.
    TReportOpts saved;
    print.saveReportOpts(saved);
    // The saved directory has no slash at its end, while out has one, so it is added for the
    // comparison.
    EXPECT_EQ(saved.directory + "/", out);

    // Then both start in the folder chosen last, the viewer's with its file's name.
    pick.clear(); // cancelled
    TfrmReportsExportDlg second(opts);
    second.saveFileDialog = dialog;
    second.reportName = "Summary Report";
    second.selectFile();
    TdlgReportOpts matrix(rkRiskMatrix, 0, services);
    matrix.saveFileDialog = dialog;
    matrix.FileNameLBL->clear();
    matrix.getOutputFileDLGClick();
    ASSERT_EQ(offered.size(), 5u);
    EXPECT_EQ(offered[3], out + "Summary Report.pptx");
    EXPECT_EQ(offered[4], out + "Risk Matrix Report.pptx");
    // A name with its folder starts there.
    opts.fileName = "/elsewhere/old.pptx";
    TfrmReportsExportDlg third(opts);
    third.saveFileDialog = dialog;
    third.selectFile();
    EXPECT_EQ(offered.back(), "/elsewhere/old.pptx");

    // A kind's folder from an earlier session is used while the session has none, and only
    // while it is there.
    resetReportingState();
    TReportOpts earlier = reportOptions(rkOverview);
    earlier.directory = out.substr(0, out.size() - 1);
    earlier.fileName.clear();
    // The state was just reset and pick is still empty, so there is no folder from this session
    // and the one in the loaded options is used. The call is cancelled again, so it leaves no last
    // folder behind for the check with the missing directory.
    TdlgReportOpts overview(rkOverview, 0, services);
    overview.loadReportOpts(earlier);
    overview.saveFileDialog = dialog;
    overview.getOutputFileDLGClick();
    EXPECT_EQ(offered.back(), out + "Overview Report.pptx");
    // This folder was never made, so the dialog has to fall back to the documents folder and not
    // offer a path that does not exist.
    earlier.directory = out + "gone";
    overview.loadReportOpts(earlier);
    overview.getOutputFileDLGClick();
    EXPECT_EQ(offered.back(), docs + "Overview Report.pptx");
    resetReportingState();
}

TEST_F(PptExportTest, PrintReportDialogExportsPresentations) {
    ReportDialogServices services;
    TdlgReportOpts dialog(rkRiskMatrix, 0, services);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Export Risk Matrix Report"));
    EXPECT_EQ(dialog.OKBtn->text(), QStringLiteral("Ex&port"));
    EXPECT_TRUE(dialog.rbExport->isChecked());
    EXPECT_TRUE(dialog.chkIndividualObjs->isEnabled());
    const std::string existing = out + "earlier.pptx";
    WriteFile(existing, "EARLIER");
    // No file was named before OK is pressed, so the dialog asks for one through this function,
    // puts the overwrite question and, after yes, closes as accepted. It only collects the choice,
    // and the report is written by whoever opened it.
    dialog.saveFileDialog = [&](const std::string&) { return existing; };
    ui.queueAnswer(platform::idYes); // overwrite
    dialog.OKBtnClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.FileNameLBL->text(), QString::fromStdString(existing));
    // The earlier file stays until the new one replaces it.
    EXPECT_EQ(ReadFile(existing), "EARLIER");
}
} // namespace
} // namespace korva

// A part nesting its elements far deeper than any presentation does is refused as it is read,
// with the reason; a part of ordinary depth reads.
TEST(PptxXml, APartNestedTooDeeplyIsRefusedWhileRead) {
    // The text is well formed at any depth, with as many closing tags as opening ones, so a
    // refusal can only come from the depth and not from broken XML.
    const auto nested = [](int levels) {
        QByteArray xml = "<?xml version=\"1.0\"?>";
        for (int i = 0; i < levels; ++i) xml += "<a:e xmlns:a=\"x\">";
        for (int i = 0; i < levels; ++i) xml += "</a:e>";
        return xml;
    };
    QString error;
    EXPECT_NE(korva::pptx::parseXml(nested(512), error), nullptr) << error.toStdString();
    // The limit lies somewhere between 512 and 100000 levels, and the test does not fix the exact
    // number. Refusing while reading matters because walking or freeing such a tree by recursion
    // takes a stack frame per level and could overflow the stack.
    EXPECT_EQ(korva::pptx::parseXml(nested(100000), error), nullptr);
    EXPECT_TRUE(error.contains(QStringLiteral("nests elements"))) << error.toStdString();
}
