/*
 * Builds a PowerPoint presentation from report pages, either on top of a template file or on a
 * generated empty presentation, and writes it out in one go at the end. BeginPowerPointExport must
 * succeed first, then ExportPageToPowerPoint runs once for each page and FinishPowerPointExport
 * closes the export; the last two return false while started_ is not set. Slides, the presentation
 * root and its relationships stay in memory as trees and lists until store puts them in package_,
 * whereas media, layout and master changes go into package_ at once. Pages share slideNumber_, the
 * decorations and title taken from the template's last slide, and the text box size, so the order
 * of pages matters.
 */
#include "reporting/qt/PptExport.h"

#include <QLocale>

#include <algorithm>
#include <functional>
#include <set>

#include "model/Settings.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/PathText.h"
#include "platform/SaveTarget.h"
#include "platform/UiServices.h"
#include "platform/qt/QtText.h"
#include "reporting/LaunchFile.h"
#include "reporting/ReportOptions.h"
#include "reporting/ReportingState.h"
#include "reporting/qt/PptOwnPresentation.h"
#include "reporting/qt/PptSlideXml.h"

namespace korva {

using pptx::kNsA;
using pptx::kNsP;
using pptx::kNsR;
using pptx::Package;
using pptx::Relationship;
using pptx::XmlNode;

// One slide of the presentation, kept as a tree until the export is written.
struct PptExport::Slide {
    // The part name inside the package, such as ppt/slides/slide3.xml. Relationship targets of
    // this slide are relative to it.
    std::string part;
    std::unique_ptr<XmlNode> root;
    // The r:id and r:embed values in root refer to these entries, so the two must be changed
    // together. store writes both.
    std::vector<Relationship> rels;
};

namespace {

// A page failure: the error box, and the export goes on no further with this page.
struct PageFailure {
    // Goes to the log through fail; the user sees only the general page error text.
    QString why;
};

void errorBox(const std::string& text) {
    platform::ui().messageBox(platform::MessageKind::Error, text, "", platform::buttons::OK);
}

// Part names, relationship targets and slide texts use UTF-8 through this pair of helpers. Log and
// message box texts go through the CP1252 conversion instead.
std::string Utf8(const QString& text) {
    return text.toStdString();
}

QString FromUtf8(const std::string& text) {
    return QString::fromStdString(text);
}

// Throws PageFailure on malformed XML, so it may be called only below the try block of
// ExportPageToPowerPoint.
std::unique_ptr<XmlNode> parsePart(const Package& package, const std::string& part) {
    QString error;
    auto root = pptx::parseXml(package.data(part), error);
    if (!root) throw PageFailure{QString::fromStdString(part) + QStringLiteral(": ") + error};
    return root;
}

bool isXmlPart(const std::string& name) {
    const auto ends = [&](const char* suffix) {
        const size_t n = std::char_traits<char>::length(suffix);
        // The length test comes first because name.size() - n is unsigned and would wrap for a
        // name shorter than the suffix. For "a.xml" and ".xml" the comparison starts at 5 - 4 = 1.
        return name.size() >= n && name.compare(name.size() - n, n, suffix) == 0;
    };
    return ends(".xml") || ends(".rels");
}

// Returns the target as stored, still relative to the part that owns the relationships, or an
// empty string when no entry has this id. Callers resolve it against that part.
std::string relTargetOf(const std::vector<Relationship>& rels, const QString& id) {
    for (const Relationship& r : rels)
        if (r.id == id) return Utf8(r.target);
    return {};
}

// Every attribute in the relationships namespace below `node` (r:embed, r:link, r:id, ...).
void collectRelAttributes(XmlNode& node, std::vector<std::pair<XmlNode*, QString>>& out) {
    if (node.isText) return;
    for (const auto& [name, value] : node.attributes) {
        const qsizetype colon = name.indexOf(QLatin1Char(':'));
        if (colon <= 0 || name.startsWith(QLatin1String("xmlns"))) continue;
        const QString prefix = name.left(colon);
        // The prefix is looked up in the scope of this node rather than taken to be "r", because a
        // template may bind the relationships namespace to another prefix.
        const QString bound = node.prefixOf(QLatin1String(kNsR));
        if (!bound.isNull() && prefix == bound) out.emplace_back(&node, name);
    }
    // The references are gathered in a list first, so the caller can set attributes without
    // changing a collection that is being walked.
    for (const auto& c : node.children) collectRelAttributes(*c, out);
}

} // namespace

PptExport::PptExport() = default;
// Covers an export that was begun but never finished: the global flag would otherwise stay set
// after this object is gone. A finished export has already cleared both flags.
PptExport::~PptExport() {
    if (started_) gPptTemplateUsed = false;
}

void PptExport::fail(const QString& why) {
    if (!why.isEmpty()) reportLog("presentation export: " + platform::toCp1252(why));
    errorBox(kPptPageError);
}

// Resets all state of an earlier export before anything can fail. On a false return started_ is
// still false, so later page and finish calls do nothing.
bool PptExport::BeginPowerPointExport(const platform::NativePath& outputFile, bool landscape,
                                      bool individualObjects) {
    const PptTemplateSettings& settings = loadPptTemplateSettings();
    applyPptIncludeSwitches(settings);
    individualObjects_ = individualObjects;
    outputFile_ = outputFile;
    landscape_ = landscape;
    gPptTemplateUsed = false;
    templateUsed_ = false;
    started_ = false;
    // The date and time are taken once: every slide of the export shows the same time.
    const platform::LocalDateTime now = platform::currentLocalTime();
    const QLocale locale = QLocale::system();
    // The notes start as the date and time tokens; AppendExportNotes later puts more text in front
    // of them.
    exportNotes_ = dateTimeTokenText(now, Utf8(locale.monthName(now.month, QLocale::LongFormat)),
                                     Utf8(locale.monthName(now.month, QLocale::ShortFormat)));
    pictureArea_ = landscape ? settings.landscape : settings.portrait;
    // Cover pages use the default area for the orientation, not the one from the settings.
    coverArea_ = landscape ? kDefaultLandscapeArea : kDefaultPortraitArea;
    markerFound_ = false;
    // Size in points of the fixed text boxes, used until findTextBoxMarker finds a shape that
    // gives another one.
    boxWidth_ = 230.0;
    boxHeight_ = 16.0;
    pageTitle_.clear();
    decorations_.clear();
    decorationRels_.clear();
    slides_.clear();
    mediaCount_ = 0;

    const PptTemplateChoice choice = choosePptTemplate(pptTemplateBase(), landscape);
    for (const std::string& note : choice.notes) reportLog(note);
    templatePath_ = choice.path;
    if (!templatePath_.empty()) {
        // Checked before the template is opened, since store would later replace the file at
        // outputFile_.
        if (isTemplateFile(outputFile, templatePath_)) {
            errorBox("Error! The output file cannot overwrite the source template file!\r\r[ " +
                     platform::pathText(templatePath_) + " ]");
            return false;
        }
        if (!openTemplate(templatePath_)) return false;
        templateUsed_ = true;
        gPptTemplateUsed = true;
    } else {
        makeOwnPresentation(landscape);
    }
    // Counts exported pages, not slides in the file: with a template of three slides, page 1 goes
    // on the third slide while this is still 1.
    slideNumber_ = 1;
    started_ = true;
    return true;
}

// An empty why at the end means success, so each failing branch has to put a text in it.
bool PptExport::openTemplate(const platform::NativePath& path) {
    std::string bytes;
    QString why;
    const platform::FsResult read = platform::fileSystem().readFile(path, kMaxTemplateBytes, bytes);
    if (!read) {
        why = read.error == platform::FsError::TooLarge ? QStringLiteral("it is too large")
                                                        : platform::fromCp1252(read.message);
    } else if (!package_.read(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())),
                              why)) {
        // why is set
    } else {
        // Every XML part must be well formed before anything is built on it.
        for (const std::string& name : package_.names()) {
            if (!isXmlPart(name)) continue;
            QString error;
            // The tree is dropped again; this pass only checks. It lets a damaged template be
            // refused before the first page instead of halfway through the export.
            if (!pptx::parseXml(package_.data(name), error)) {
                why = QString::fromStdString(name) + QStringLiteral(" is damaged (") + error +
                      QLatin1Char(')');
                break;
            }
        }
        if (why.isEmpty() && !loadSlides()) why = QStringLiteral("it holds no presentation");
    }
    if (why.isEmpty()) return true;
    errorBox("The template presentation cannot be used:\r\r[ " + platform::pathText(path) +
             " ]\r\r" + platform::toCp1252(why) + "\r\rNothing has been written.");
    // Drops the half-loaded template so that nothing of it can get into a later export.
    package_ = Package();
    slides_.clear();
    return false;
}

void PptExport::makeOwnPresentation(bool landscape) {
    // Sizes are in EMU, 914400 to the inch, so landscape is 10 by 7.5 inches.
    slideWidth_ = landscape ? 9144000 : 6858000;
    slideHeight_ = landscape ? 6858000 : 9144000;
    MakeOwnPresentation(package_, slideWidth_, slideHeight_);
    // The generated package goes through the same loader as a template, which fills presentation_,
    // presentationRels_ and slides_ for the page code.
    loadSlides();
}

// Finds the main part through the package's own relationships instead of assuming a file name,
// then loads the slides in the order of the slide list, which need not follow their part names. A
// missing slide list is accepted and leaves slides_ empty.
bool PptExport::loadSlides() {
    presentationPart_.clear();
    for (const Relationship& r : package_.relationships({}))
        if (r.type == QLatin1String(pptx::kRelOfficeDocument))
            presentationPart_ = Package::resolve({}, r.target);
    if (presentationPart_.empty() || !package_.has(presentationPart_)) return false;
    QString error;
    presentation_ = pptx::parseXml(package_.data(presentationPart_), error);
    if (!presentation_ || !presentation_->is(kNsP, "presentation")) return false;
    presentationRels_ = package_.relationships(presentationPart_);
    // Without a size element the previous width and height stay as they are.
    if (const XmlNode* size = presentation_->child(kNsP, "sldSz")) {
        slideWidth_ = size->attribute(QStringLiteral("cx")).toLongLong();
        slideHeight_ = size->attribute(QStringLiteral("cy")).toLongLong();
    }
    slides_.clear();
    if (const XmlNode* list = presentation_->child(kNsP, "sldIdLst")) {
        for (const XmlNode* id : list->elements()) {
            const std::string target = relTargetOf(presentationRels_, id->attributeNs(kNsR, "id"));
            const std::string part = Package::resolve(presentationPart_, FromUtf8(target));
            if (target.empty() || !package_.has(part)) return false;
            auto slide = std::make_unique<Slide>();
            slide->part = part;
            slide->root = pptx::parseXml(package_.data(part), error);
            // Later code uses the result of shapeTree on a slide without a null check, so a slide
            // lacking one is refused here.
            if (!slide->root || shapeTree(*slide->root) == nullptr) return false;
            slide->rels = package_.relationships(part);
            slides_.push_back(std::move(slide));
        }
    }
    return true;
}

// Call it after BeginPowerPointExport, which resets the notes. It affects pages exported
// afterwards, because each page builds its tokens anew from exportNotes_.
void PptExport::AppendExportNotes(const std::string& notes) {
    exportNotes_ = prependExportNotes(exportNotes_, notes);
}

// Returns the part name of a layout of the given type under the first master. If there is none, it
// creates one and links it in: content type, relationships in both directions and an entry in the
// master's layout list. Throws PageFailure when there is no master or its XML is damaged.
std::string PptExport::layoutPart(const QString& type) {
    // The master of the presentation's first master entry.
    const XmlNode* masters = presentation_->child(kNsP, "sldMasterIdLst");
    const XmlNode* first =
        masters != nullptr && !masters->elements().empty() ? masters->elements().front() : nullptr;
    if (first == nullptr) throw PageFailure{QStringLiteral("the presentation has no master")};
    const std::string master =
        Package::resolve(presentationPart_,
                         FromUtf8(relTargetOf(presentationRels_, first->attributeNs(kNsR, "id"))));
    std::vector<Relationship> masterRels = package_.relationships(master);
    for (const Relationship& r : masterRels) {
        if (r.type != QLatin1String(pptx::kRelSlideLayout)) continue;
        const std::string layout = Package::resolve(master, r.target);
        QString error;
        const auto root = pptx::parseXml(package_.data(layout), error);
        if (root && root->attribute(QStringLiteral("type")) == type) return layout;
    }
    // The template lacks the layout: one of our own joins its master.
    std::string part;
    // Takes the first free number; with slideLayout1 to slideLayout11 present the new part is
    // slideLayout12.xml.
    for (int n = 1;; ++n) {
        part = "ppt/slideLayouts/slideLayout" + std::to_string(n) + ".xml";
        if (!package_.has(part)) break;
    }
    package_.set(part, layoutXml(type).toUtf8());
    package_.setRelationships(part, {{QStringLiteral("rId1"), QLatin1String(pptx::kRelSlideMaster),
                                      Package::relativeTarget(part, master), false}});
    package_.addOverride(part, QLatin1String(pptx::kTypeSlideLayout));
    const QString rid = pptx::newRelationshipId(masterRels);
    masterRels.push_back(
        {rid, QLatin1String(pptx::kRelSlideLayout), Package::relativeTarget(master, part), false});
    package_.setRelationships(master, masterRels);
    auto masterRoot = parsePart(package_, master);
    // Layout and master ids share one range; the new one goes above all of them.
    uint64_t maxId = 2147483648ull;
    // Example: with master id 2147483648 and layouts up to 2147483659, the new layout gets
    // 2147483660.
    for (const XmlNode* m : masters->elements())
        maxId = std::max<uint64_t>(maxId, m->attribute(QStringLiteral("id")).toULongLong());
    // Layouts of all masters are searched, not just those of the first, because an id used under
    // another master would clash too.
    for (const Relationship& r : presentationRels_) {
        if (r.type != QLatin1String(pptx::kRelSlideMaster)) continue;
        QString error;
        const auto other =
            pptx::parseXml(package_.data(Package::resolve(presentationPart_, r.target)), error);
        const XmlNode* list = other ? other->child(kNsP, "sldLayoutIdLst") : nullptr;
        if (list == nullptr) continue;
        for (const XmlNode* l : list->elements())
            maxId = std::max<uint64_t>(maxId, l->attribute(QStringLiteral("id")).toULongLong());
    }
    XmlNode* list = masterRoot->child(kNsP, "sldLayoutIdLst");
    if (list == nullptr) {
        // The list comes after the colour map.
        XmlNode* clrMap = masterRoot->child(kNsP, "clrMap");
        const int at = clrMap != nullptr ? masterRoot->indexOf(clrMap) + 1 : -1;
        list = masterRoot->insert(
            pptx::parseFragment(
                QStringLiteral("<p:sldLayoutIdLst xmlns:p=\"%1\"/>").arg(QLatin1String(kNsP)),
                masterRoot.get()),
            at);
    }
    auto entry = pptx::parseFragment(
        QStringLiteral("<p:sldLayoutId xmlns:p=\"%1\" xmlns:r=\"%2\" id=\"%3\" r:id=\"%4\"/>")
            .arg(QLatin1String(kNsP), QLatin1String(kNsR))
            .arg(maxId + 1)
            .arg(rid),
        list);
    list->insert(std::move(entry));
    // Written back at once, since other steps parse the master from package_ again and would
    // otherwise lose the new layout entry.
    package_.set(master, pptx::writeXml(*masterRoot));
    return part;
}

// Appends a slide with the given layout and enters it in the presentation's relationships, slide
// list and content types. Its XML part follows in store. The returned pointer is owned by slides_
// and stays valid when that vector grows, as the vector holds pointers.
PptExport::Slide* PptExport::addSlide(const QString& layoutType) {
    const std::string layout = layoutPart(layoutType);
    std::string part;
    // Slides added by this export are not in package_ before store runs, so free names must be
    // checked against both. With slide1 and slide2 from the template and slide3 added, the next
    // one is slide4.
    std::set<std::string> taken;
    for (const auto& s : slides_) taken.insert(s->part);
    for (int n = 1;; ++n) {
        part = "ppt/slides/slide" + std::to_string(n) + ".xml";
        if (!package_.has(part) && taken.count(part) == 0) break;
    }
    auto slide = std::make_unique<Slide>();
    slide->part = part;
    slide->root = pptx::parseFragment(emptySlideXml());
    slide->rels.push_back({QStringLiteral("rId1"), QLatin1String(pptx::kRelSlideLayout),
                           Package::relativeTarget(part, layout), false});
    // The placeholder is left empty here; ExportPageToPowerPoint fills in the expanded title.
    if (layoutType == QLatin1String("titleOnly")) {
        XmlNode* tree = shapeTree(*slide->root);
        tree->insert(pptx::parseFragment(titlePlaceholderXml(maxShapeId(*tree) + 1, {}, {}), tree));
    }
    // The presentation lists it after the others.
    const QString rid = pptx::newRelationshipId(presentationRels_);
    presentationRels_.push_back({rid, QLatin1String(pptx::kRelSlide),
                                 Package::relativeTarget(presentationPart_, part), false});
    XmlNode* list = presentation_->child(kNsP, "sldIdLst");
    if (list == nullptr) {
        XmlNode* masters = presentation_->child(kNsP, "sldMasterIdLst");
        int at = masters != nullptr ? presentation_->indexOf(masters) + 1 : 0;
        // The file format fixes the order of these lists: slide masters, notes masters, handout
        // masters, slides. Going through them in that order leaves the position after the last one
        // present.
        for (const char* before : {"notesMasterIdLst", "handoutMasterIdLst"})
            if (XmlNode* n = presentation_->child(kNsP, before)) at = presentation_->indexOf(n) + 1;
        list = presentation_->insert(
            pptx::parseFragment(
                QStringLiteral("<p:sldIdLst xmlns:p=\"%1\"/>").arg(QLatin1String(kNsP)),
                presentation_.get()),
            at);
    }
    // Slide ids must be at least 256, so an empty list gives 255 + 1 = 256, and a list holding 256
    // and 260 gives 261.
    uint32_t maxId = 255;
    for (const XmlNode* id : list->elements())
        maxId = std::max<uint32_t>(maxId, id->attribute(QStringLiteral("id")).toUInt());
    list->insert(pptx::parseFragment(
        QStringLiteral("<p:sldId xmlns:p=\"%1\" xmlns:r=\"%2\" id=\"%3\" r:id=\"%4\"/>")
            .arg(QLatin1String(kNsP), QLatin1String(kNsR))
            .arg(maxId + 1)
            .arg(rid),
        list));
    package_.addOverride(part, QLatin1String(pptx::kTypeSlide));
    slides_.push_back(std::move(slide));
    return slides_.back().get();
}

// Replaces the tokens in the slide's texts using tokens_, which must already hold the values of
// the current page. From the second page on it also removes copied shapes whose text equals the
// raw template title, because the new slide has its own title placeholder.
void PptExport::expandSlideTexts(Slide& slide) {
    XmlNode* tree = shapeTree(*slide.root);
    for (XmlNode* shape : slideShapes(*tree)) {
        if (!hasTextFrame(*shape)) continue;
        const QString text = shapeText(*shape);
        if (text.isEmpty()) continue;
        // Copies of the template's title that came with the decorations.
        if (!pageTitle_.isEmpty() && text == pageTitle_ && slideNumber_ > 1) {
            tree->take(shape);
            continue;
        }
        expandShapeTokens(*shape, tokens_);
    }
}

// Stores the image in package_ straight away and links it to the slide. The returned relationship
// id is valid only in this slide.
QString PptExport::addMedia(Slide& slide, const QByteArray& png) {
    std::string part;
    // The counter runs on over the whole export, and the loop skips names the template already
    // uses.
    do {
        part = "ppt/media/korva" + std::to_string(++mediaCount_) + ".png";
    } while (package_.has(part));
    package_.set(part, png);
    package_.addDefault(QStringLiteral("png"), QStringLiteral("image/png"));
    const QString rid = pptx::newRelationshipId(slide.rels);
    slide.rels.push_back(
        {rid, QLatin1String(pptx::kRelImage), Package::relativeTarget(slide.part, part), false});
    return rid;
}

void PptExport::placePicture(Slide& slide, const ReportPage& page, const PptArea& area) {
    const QString rid = addMedia(slide, pagePicture(page, kMaxPictureDpi));
    XmlNode* tree = shapeTree(*slide.root);
    tree->insert(pptx::parseFragment(
        pictureXml(rid, area, maxShapeId(*tree) + 1, QStringLiteral("Page %1").arg(slideNumber_)),
        tree));
}

// Looks for the shape that gives the size of fixed text boxes, first on the slide and then among
// the page's shapes. The first hit sets boxWidth_ and boxHeight_ and is removed; without a hit the
// old size stays and the result is false.
bool PptExport::findTextBoxMarker(Slide& slide, std::vector<GenShape>& shapes) {
    // The first shape filled with red 1, green 16, blue 1 in index order: the template's
    // shapes come before the page's own.
    XmlNode* tree = shapeTree(*slide.root);
    for (XmlNode* shape : slideShapes(*tree)) {
        if (solidFillRgb(*shape) != QLatin1String("011001")) continue;
        const XmlNode* spPr = shape->child(kNsP, "spPr");
        const XmlNode* xfrm = spPr != nullptr ? spPr->child(kNsA, "xfrm") : nullptr;
        const XmlNode* ext = xfrm != nullptr ? xfrm->child(kNsA, "ext") : nullptr;
        // A marker without its own size cannot give a box, so the search goes on.
        if (ext == nullptr) continue;
        boxWidth_ = ext->attribute(QStringLiteral("cx")).toDouble() / kEmuPerPoint;
        boxHeight_ = ext->attribute(QStringLiteral("cy")).toDouble() / kEmuPerPoint;
        tree->take(shape);
        return true;
    }
    for (GenShape& s : shapes) {
        if (s.deleted || s.kind == GenShape::Kind::Text || s.kind == GenShape::Kind::Picture ||
            s.kind == GenShape::Kind::Line || !s.filled || s.fill != QColor(0x01, 0x10, 0x01))
            continue;
        boxWidth_ = static_cast<double>(s.cx) / kEmuPerPoint;
        boxHeight_ = static_cast<double>(s.cy) / kEmuPerPoint;
        // Only flagged, not erased, because placeObjects is looping over this same vector and
        // erasing would break its references.
        s.deleted = true;
        return true;
    }
    return false;
}

// Places the page as separate shapes in two passes. The first applies the text markers and may
// delete a shape, the second writes what is left, so a size marker is dropped wherever it stands
// in the list.
void PptExport::placeObjects(Slide& slide, const ReportPage& page, const PptArea& area) {
    std::vector<GenShape> shapes = pageShapes(page, area);
    // The markers set the alignment and the fixed boxes; none of them reaches the slide.
    for (GenShape& s : shapes) {
        if (s.deleted || s.kind != GenShape::Kind::Text) continue;
        if (s.marker == 0xAC) s.align = QStringLiteral("r");
        if (s.marker == 0xD0) s.align = QStringLiteral("ctr");
        if (s.marker == 0xFF) {
            // Searched until found once; the size then holds for all later pages. A page without a
            // marker shape uses the last known size, at first 230 by 16 points.
            if (!markerFound_) markerFound_ = findTextBoxMarker(slide, shapes);
            s.fixedBox = true;
            s.align = QStringLiteral("l");
            s.cx = static_cast<int64_t>(boxWidth_ * kEmuPerPoint);
            s.cy = static_cast<int64_t>(boxHeight_ * kEmuPerPoint);
        }
        s.marker = 0;
    }
    XmlNode* tree = shapeTree(*slide.root);
    // Read once after the markers are handled, then counted up: with a highest id of 4 the first
    // shape written gets 5. Deleted shapes use up no id.
    int32_t id = maxShapeId(*tree);
    for (GenShape& s : shapes) {
        if (s.deleted) continue;
        // The image must be linked before the XML is built, as the shape refers to it by
        // relationship id.
        if (s.kind == GenShape::Kind::Picture) s.relationshipId = addMedia(slide, s.png);
        tree->insert(pptx::parseFragment(genShapeXml(s, ++id), tree));
    }
}

// Picks or creates the slide for one page, expands its texts and places the page content. Failures
// inside the try block are reported through fail and give false, without advancing slideNumber_.
bool PptExport::ExportPageToPowerPoint(const ReportPage& page, const std::string& pageSettings) {
    if (!started_) return false;
    tokens_ = pageTokens(pageSettings, exportNotes_);
    try {
        Slide* current = nullptr;
        bool cover = false;
        if (templateUsed_) {
            // The settings are upper-cased first, so "ClassCover=1" matches as well. Covers exist
            // only with a template.
            cover = platform::toUpperCp1252(pageSettings).find("CLASSCOVER=1") != std::string::npos;
            if (slideNumber_ == 1 && !slides_.empty()) {
                // The master's texts with tokens, once.
                const XmlNode* masters = presentation_->child(kNsP, "sldMasterIdLst");
                if (masters != nullptr && !masters->elements().empty()) {
                    const std::string master = Package::resolve(
                        presentationPart_,
                        FromUtf8(
                            relTargetOf(presentationRels_,
                                        masters->elements().front()->attributeNs(kNsR, "id"))));
                    // The master is shared by its slides, so its tokens can be filled only once
                    // and keep the values of the first page.
                    auto root = parsePart(package_, master);
                    if (XmlNode* tree = shapeTree(*root)) {
                        for (XmlNode* shape : slideShapes(*tree))
                            if (hasTextFrame(*shape) &&
                                shapeText(*shape).contains(QLatin1String("``")))
                                expandShapeTokens(*shape, tokens_);
                    }
                    package_.set(master, pptx::writeXml(*root));
                }
                // The leading slides, once; the last slide takes this page.
                for (size_t k = 0; k + 1 < slides_.size(); ++k) expandSlideTexts(*slides_[k]);
                // With three template slides, the first two only get their tokens expanded and the
                // third carries the page.
                current = slides_.back().get();
                pageTitle_.clear();
                XmlNode* tree = shapeTree(*current->root);
                for (XmlNode* shape : slideShapes(*tree)) {
                    if (isTitlePlaceholder(*shape)) {
                        // Kept with its tokens unexpanded: later pages compare it with copied
                        // shapes and expand it with their own values.
                        pageTitle_ = shapeText(*shape);
                        break;
                    }
                }
                // The decorations: every shape but the placeholders other than the title.
                decorations_.clear();
                // Copied before the page's own images are added, so the decorations' old
                // relationship ids can still be looked up when they are put on other slides.
                decorationRels_ = current->rels;
                decorationPart_ = current->part;
                for (XmlNode* shape : slideShapes(*tree)) {
                    const QString type = placeholderType(*shape);
                    // The copies are made before expandSlideTexts changes the slide, so they keep
                    // their tokens and each later page fills in its own values.
                    if (!hasTextFrame(*shape) || type.isEmpty() || type == QLatin1String("title"))
                        decorations_.push_back(shape->cloneWithScope());
                }
            } else {
                // Later pages, and the first page of a template without slides, get a new slide.
                // It has a title only if the template slide had one.
                current = addSlide(pageTitle_.isEmpty() ? QStringLiteral("blank")
                                                        : QStringLiteral("titleOnly"));
                XmlNode* tree = shapeTree(*current->root);
                // Taken before any copy goes in; renumber counts on from here across all
                // decorations. With a highest id of 2, a copied group with two children gets 3, 4
                // and 5.
                int32_t id = maxShapeId(*tree);
                for (const auto& decoration : decorations_) {
                    // In the tree first: its prefixes resolve through the slide.
                    XmlNode* copy = tree->insert(decoration->clone());
                    // Give the copy ids of this slide and the pictures it names.
                    std::vector<std::pair<XmlNode*, QString>> refs;
                    collectRelAttributes(*copy, refs);
                    for (auto& [node, name] : refs) {
                        const QString old = node->attribute(name);
                        for (const Relationship& r : decorationRels_) {
                            if (r.id != old) continue;
                            Relationship moved = r;
                            // A relationship id means something only within its own slide, so the
                            // entry is added under a fresh id. An internal target is resolved
                            // against the old slide and made relative to the new one; an external
                            // one is kept unchanged.
                            moved.id = pptx::newRelationshipId(current->rels);
                            if (!r.external)
                                moved.target = Package::relativeTarget(
                                    current->part, Package::resolve(decorationPart_, r.target));
                            current->rels.push_back(moved);
                            node->setAttribute(name, moved.id);
                            break;
                        }
                    }
                    // The copy hangs in this slide's tree; its id must be new here.
                    const std::function<void(XmlNode&)> renumber = [&](XmlNode& n) {
                        if (!n.isText && n.local == QLatin1String("cNvPr"))
                            n.setAttribute(QStringLiteral("id"), QString::number(++id));
                        for (auto& c : n.children) renumber(*c);
                    };
                    renumber(*copy);
                }
            }
            // Must come after the decorations are copied in and before the cover test, which
            // compares expanded texts.
            expandSlideTexts(*current);
            if (!pageTitle_.isEmpty() && slideNumber_ > 1) {
                std::string title = Utf8(pageTitle_);
                ExpandExportTokens(title, tokens_);
                for (XmlNode* shape : slideShapes(*shapeTree(*current->root))) {
                    if (placeholderType(*shape) == QLatin1String("title")) {
                        setShapeText(*shape, FromUtf8(title));
                        break;
                    }
                }
            }
        } else {
            current = addSlide(QStringLiteral("blank"));
        }
        PptArea area = pictureArea_;
        if (cover) {
            // A classification cover: its own background, no master shapes, and only the
            // shapes that show the page's marking.
            current->root->setAttribute(QStringLiteral("showMasterSp"), QStringLiteral("0"));
            // Expanding the token gives the marking text of this page, which can then be compared
            // with shapes that have been expanded already.
            std::string marking = "``secclass``";
            ExpandExportTokens(marking, tokens_);
            XmlNode* tree = shapeTree(*current->root);
            for (XmlNode* shape : slideShapes(*tree)) {
                // Only an exact match of the whole text stays. This has to happen before the page
                // content is placed, or that content would be removed too.
                if (!hasTextFrame(*shape) || shapeText(*shape) != FromUtf8(marking))
                    tree->take(shape);
            }
            area = coverArea_;
        }
        if (individualObjects_) {
            placeObjects(*current, page, area);
        } else {
            placePicture(*current, page, area);
        }
    } catch (const PageFailure& failure) {
        fail(failure.why);
        return false;
    } catch (const std::exception& e) {
        fail(QString::fromLocal8Bit(e.what()));
        return false;
    }
    // Advanced only after success, as the value 1 selects the first-page handling of the template.
    ++slideNumber_;
    return true;
}

// Returns true on both paths and changes nothing in the presentation, so callers can go on to
// finish the export.
bool PptExport::RunModifySlidesMacro() {
    if (!individualObjects_ || pptUseMacros == 0) return true;
    // Code from an installation file or an add-in is never loaded or run; the export itself
    // has already set the alignments and boxes the markers asked for.
    reportLog("The ModifySlides step of the presentation export was not run: this program "
              "does not run macros or load add-ins (pptUseMacros is ignored). The text markers "
              "have been handled by the export.");
    return true;
}

bool PptExport::store(QString& error) {
    // The in-memory slides and the presentation go into package_ first, since package_.write can
    // only save what is there. Layouts, masters and images are in it already.
    for (const auto& slide : slides_) {
        package_.set(slide->part, pptx::writeXml(*slide->root));
        package_.setRelationships(slide->part, slide->rels);
    }
    package_.set(presentationPart_, pptx::writeXml(*presentation_));
    package_.setRelationships(presentationPart_, presentationRels_);
    QByteArray zip;
    if (!package_.write(zip, error)) return false;
    // Written beside the target and moved over it only when complete.
    const platform::FsResult written = platform::fileSystem().writeFile(
        outputFile_, std::string_view(zip.constData(), static_cast<size_t>(zip.size())),
        platform::userFileWrite());
    if (!written) {
        error = platform::fromCp1252(written.message);
        return false;
    }
    return true;
}

// Writes the file unless cancelled and ends the export in either case. False means that no file
// was written, whether through cancelling, a failed write or a missing begin.
bool PptExport::FinishPowerPointExport(bool cancelled, bool view) {
    if (!started_) return false;
    // Cleared before the write, so a second call returns false and the destructor leaves the
    // global flag alone.
    started_ = false;
    gPptTemplateUsed = false;
    bool written = false;
    if (!cancelled) {
        QString error;
        written = store(error);
        if (!written) {
            errorBox("Unable to create output file!\r\r[ " + platform::pathText(outputFile_) +
                     " ]\r\r" + platform::toCp1252(error));
        } else {
            // The callback is optional, and it and the offer to view run only once the file has
            // been written.
            if (gReportFileWritten) gReportFileWritten(platform::pathText(outputFile_));
            if (view) OfferToViewFile(outputFile_, "Presentation", "your presentation program");
        }
    }
    // The memory is released after a failed or cancelled export too; another export has to start
    // with BeginPowerPointExport.
    package_ = Package();
    slides_.clear();
    decorations_.clear();
    return written;
}

} // namespace korva
