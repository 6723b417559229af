// The small presentation of our own that an export without a template starts from: one master
// with a theme, a blank layout and a title-only layout, and no slide yet.
#include "reporting/qt/PptOwnPresentation.h"

namespace korva {

namespace {

// These declarations give meaning to the prefixes a, r and p on each root element written with
// them. MakeOwnPresentation also searches for this exact text to strip it from the master's nested
// title, so it has to go into a fragment unchanged.
const char* const kNs =
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";

// A shape tree must open with these two elements for its own group. They take shape id 1, which is
// why the title placeholders made here are given id 2.
const char* const kGroupProps =
    "<p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>"
    "<p:grpSpPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/><a:chOff x=\"0\" "
    "y=\"0\"/>"
    "<a:chExt cx=\"0\" cy=\"0\"/></a:xfrm></p:grpSpPr>";

// The declaration promises UTF-8 while a QString holds UTF-16, so the conversion at the end is
// what makes the bytes match it. The body must not bring a declaration of its own.
QByteArray Xml(const QString& body) {
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n") +
            body)
        .toUtf8();
}

// The format wants the twelve colours in a fixed order: dk1, lt1, dk2, lt2, the six accents, then
// the two link colours. The first two stand in the final text and the loop supplies the other ten
// behind them, so the order of the array matters.
QString Theme() {
    QString colours;
    const char* const names[] = {"dk2",     "lt2",     "accent1", "accent2", "accent3",
                                 "accent4", "accent5", "accent6", "hlink",   "folHlink"};
    const char* const values[] = {"1F497D", "EEECE1", "4F81BD", "C0504D", "9BBB59",
                                  "8064A2", "4BACC6", "F79646", "0000FF", "800080"};
    // Names and values are paired by index: i = 2 gives accent1 the value 4F81BD. The bound comes
    // from the names alone, so a name added without a value would read past the second array.
    for (size_t i = 0; i < std::size(names); ++i)
        colours += QStringLiteral("<a:%1><a:srgbClr val=\"%2\"/></a:%1>")
                       .arg(QLatin1String(names[i]), QLatin1String(values[i]));
    const QString fill = QStringLiteral("<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>");
    const QString font =
        QStringLiteral("<a:latin typeface=\"Arial\"/><a:ea typeface=\"\"/><a:cs typeface=\"\"/>");
    QString lines;
    // Widths are in EMU, 12700 to the point: 9525 is 0.75 pt, 25400 is 2 pt and 38100 is 3 pt.
    for (const char* w : {"9525", "25400", "38100"})
        lines += QStringLiteral("<a:ln w=\"%1\">%2</a:ln>").arg(QLatin1String(w), fill);
    const QString effect = QStringLiteral("<a:effectStyle><a:effectLst/></a:effectStyle>");
    // Each style list needs at least three entries, so the single fill and the single effect are
    // repeated three times. The five texts go in with one arg call, which fills the numbered
    // places together.
    return QStringLiteral(
               "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
               "name=\"Korva\"><a:themeElements><a:clrScheme name=\"Korva\"><a:dk1><a:srgbClr "
               "val=\"000000\"/></a:dk1><a:lt1><a:srgbClr val=\"FFFFFF\"/></a:lt1>%1</a:clrScheme>"
               "<a:fontScheme name=\"Korva\"><a:majorFont>%2</a:majorFont><a:minorFont>%2"
               "</a:minorFont></a:fontScheme><a:fmtScheme name=\"Korva\"><a:fillStyleLst>%3%3%3"
               "</a:fillStyleLst><a:lnStyleLst>%4</a:lnStyleLst><a:effectStyleLst>%5%5%5"
               "</a:effectStyleLst><a:bgFillStyleLst>%3%3%3</a:bgFillStyleLst></a:fmtScheme>"
               "</a:themeElements><a:objectDefaults/><a:extraClrSchemeLst/></a:theme>")
        .arg(colours, font, fill, lines, effect);
}

} // namespace

// The id fills both places marked %2. Geometry and paragraph go in last and in one call, so a text
// such as "50%1" is not mistaken for a place still to be filled.
QString titlePlaceholderXml(int32_t id, const QString& text, const QString& geometry) {
    // A text body must hold at least one paragraph, so an empty title still gets one, with only
    // its end properties.
    const QString paragraph =
        text.isEmpty()
            ? QStringLiteral("<a:p><a:endParaRPr lang=\"en-US\"/></a:p>")
            : QStringLiteral("<a:p><a:r><a:rPr lang=\"en-US\"/><a:t>%1</a:t></a:r></a:p>")
                  .arg(text.toHtmlEscaped());
    return QStringLiteral(
               "<p:sp %1><p:nvSpPr><p:cNvPr id=\"%2\" name=\"Title %2\"/><p:cNvSpPr>"
               "<a:spLocks noGrp=\"1\"/></p:cNvSpPr><p:nvPr><p:ph type=\"title\"/></p:nvPr>"
               "</p:nvSpPr><p:spPr>%3</p:spPr><p:txBody><a:bodyPr/><a:lstStyle/>%4"
               "</p:txBody></p:sp>")
        .arg(QLatin1String(kNs))
        .arg(id)
        .arg(geometry, paragraph);
}

// Returns the bare root element without an XML declaration. The slide has no colour map of its own
// and takes the master's.
QString emptySlideXml() {
    return QStringLiteral("<p:sld %1><p:cSld><p:spTree>%2</p:spTree></p:cSld><p:clrMapOvr>"
                          "<a:masterClrMapping/></p:clrMapOvr></p:sld>")
        .arg(QLatin1String(kNs), QLatin1String(kGroupProps));
}

// Only "titleOnly" gets a title; another type is written into the type attribute as given, with
// the name Blank. The title's geometry is left empty, so its place comes from the title on the
// master. Its repeated namespace declarations are allowed on a nested element.
QString layoutXml(const QString& type) {
    const bool titled = type == QLatin1String("titleOnly");
    return QStringLiteral(
               "<p:sldLayout %1 type=\"%2\" preserve=\"1\"><p:cSld name=\"%3\"><p:spTree>%4%5"
               "</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr>"
               "</p:sldLayout>")
        .arg(QLatin1String(kNs), type,
             titled ? QStringLiteral("Title Only") : QStringLiteral("Blank"),
             QLatin1String(kGroupProps), titled ? titlePlaceholderXml(2, {}, {}) : QString());
}

// Assigning a fresh package first drops whatever the caller's package held. After that three
// things must agree for each part: its name, its entry in the content types, and the relationship
// that leads to it. The r:id values in the XML must also match the ids given to setRelationships
// for the same part. Master and layout ids share one range that starts at 2147483648, so the
// master takes that number and the layouts the next two.
void MakeOwnPresentation(pptx::Package& package, int64_t width, int64_t height) {
    using pptx::Relationship;
    package = pptx::Package();
    // Both layout entries in the content types use this one string, through the same place %1.
    const QString layoutType = QStringLiteral(
        "application/vnd.openxmlformats-officedocument.presentationml.slideLayout+xml");
    package.set(
        "[Content_Types].xml",
        Xml(QStringLiteral(
                "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                "<Default Extension=\"rels\" "
                "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                "<Default Extension=\"png\" ContentType=\"image/png\"/>"
                "<Override PartName=\"/ppt/presentation.xml\" ContentType=\"application/"
                "vnd.openxmlformats-officedocument.presentationml.presentation.main+xml\"/>"
                "<Override PartName=\"/ppt/slideMasters/slideMaster1.xml\" ContentType=\""
                "application/vnd.openxmlformats-officedocument.presentationml.slideMaster+xml\"/>"
                "<Override PartName=\"/ppt/slideLayouts/slideLayout1.xml\" ContentType=\"%1\"/>"
                "<Override PartName=\"/ppt/slideLayouts/slideLayout2.xml\" ContentType=\"%1\"/>"
                "<Override PartName=\"/ppt/theme/theme1.xml\" "
                "ContentType=\"application/vnd.openxmlformats-officedocument.theme+xml\"/>"
                "</Types>")
                .arg(layoutType)));
    package.setRelationships({}, {{QStringLiteral("rId1"), QLatin1String(pptx::kRelOfficeDocument),
                                   QStringLiteral("ppt/presentation.xml"), false}});
    // A height greater than the width leaves out the 4:3 screen type. The notes page stays upright
    // at 6858000 x 9144000 EMU (7.5 x 10 inches) whichever way the slides lie.
    const bool portrait = height > width;
    package.set(
        "ppt/presentation.xml",
        Xml(QStringLiteral("<p:presentation %1 saveSubsetFonts=\"1\"><p:sldMasterIdLst>"
                           "<p:sldMasterId id=\"2147483648\" r:id=\"rId1\"/></p:sldMasterIdLst>"
                           "<p:sldIdLst/><p:sldSz cx=\"%2\" cy=\"%3\"%4/><p:notesSz cx=\"%5\" "
                           "cy=\"%6\"/></p:presentation>")
                .arg(QLatin1String(kNs))
                .arg(width)
                .arg(height)
                .arg(portrait ? QString() : QStringLiteral(" type=\"screen4x3\""))
                .arg(6858000)
                .arg(9144000)));
    // Presentation and master both refer to the theme. Targets are relative to the folder of the
    // part that holds the relationship, hence "theme/theme1.xml" from the presentation but
    // "../theme/theme1.xml" from the master.
    const QString theme =
        QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme");
    package.setRelationships(
        "ppt/presentation.xml",
        {{QStringLiteral("rId1"), QLatin1String(pptx::kRelSlideMaster),
          QStringLiteral("slideMasters/slideMaster1.xml"), false},
         {QStringLiteral("rId2"), theme, QStringLiteral("theme/theme1.xml"), false}});
    // The master's title needs a real position because the layout's title has none. A slide of
    // 9144000 x 6858000 gives x 457200, y 274320, width 8229600 and height 979714, so a twentieth
    // of the width stays free on each side. The width is multiplied before it is divided, which
    // keeps the integer division from losing more than the last fraction.
    const QString titleGeometry =
        QStringLiteral("<a:xfrm><a:off x=\"%1\" y=\"%2\"/><a:ext cx=\"%3\" cy=\"%4\"/></a:xfrm>"
                       "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom>")
            .arg(width / 20)
            .arg(height / 25)
            .arg(width * 9 / 10)
            .arg(height / 7);
    package.set(
        "ppt/slideMasters/slideMaster1.xml",
        Xml(QStringLiteral(
                "<p:sldMaster %1><p:cSld><p:bg><p:bgRef idx=\"1001\"><a:schemeClr val=\"bg1\"/>"
                "</p:bgRef></p:bg><p:spTree>%2%3</p:spTree></p:cSld><p:clrMap bg1=\"lt1\" "
                "tx1=\"dk1\" "
                "bg2=\"lt2\" tx2=\"dk2\" accent1=\"accent1\" accent2=\"accent2\" "
                "accent3=\"accent3\" "
                "accent4=\"accent4\" accent5=\"accent5\" accent6=\"accent6\" hlink=\"hlink\" "
                "folHlink=\"folHlink\"/><p:sldLayoutIdLst><p:sldLayoutId id=\"2147483649\" "
                "r:id=\"rId1\"/><p:sldLayoutId id=\"2147483650\" r:id=\"rId2\"/></p:sldLayoutIdLst>"
                "<p:txStyles><p:titleStyle><a:lvl1pPr algn=\"ctr\"><a:defRPr "
                "sz=\"3200\"><a:solidFill>"
                "<a:schemeClr val=\"tx1\"/></a:solidFill><a:latin typeface=\"+mj-lt\"/></a:defRPr>"
                "</a:lvl1pPr></p:titleStyle><p:bodyStyle><a:lvl1pPr><a:defRPr "
                "sz=\"2400\"/></a:lvl1pPr>"
                "</p:bodyStyle><p:otherStyle><a:lvl1pPr><a:defRPr sz=\"1800\"/></a:lvl1pPr>"
                "</p:otherStyle></p:txStyles></p:sldMaster>")
                .arg(QLatin1String(kNs), QLatin1String(kGroupProps),
                     titlePlaceholderXml(2, {}, titleGeometry)
                         .replace(QLatin1String(kNs), QString()))));
    package.setRelationships(
        "ppt/slideMasters/slideMaster1.xml",
        {{QStringLiteral("rId1"), QLatin1String(pptx::kRelSlideLayout),
          QStringLiteral("../slideLayouts/slideLayout1.xml"), false},
         {QStringLiteral("rId2"), QLatin1String(pptx::kRelSlideLayout),
          QStringLiteral("../slideLayouts/slideLayout2.xml"), false},
         {QStringLiteral("rId3"), theme, QStringLiteral("../theme/theme1.xml"), false}});
    package.set("ppt/slideLayouts/slideLayout1.xml", Xml(layoutXml(QStringLiteral("blank"))));
    package.set("ppt/slideLayouts/slideLayout2.xml", Xml(layoutXml(QStringLiteral("titleOnly"))));
    // The link between master and layout must exist in both directions: the master lists its
    // layouts, and each layout names its master, through which it also gets the theme.
    for (const char* layout :
         {"ppt/slideLayouts/slideLayout1.xml", "ppt/slideLayouts/slideLayout2.xml"})
        package.setRelationships(layout,
                                 {{QStringLiteral("rId1"), QLatin1String(pptx::kRelSlideMaster),
                                   QStringLiteral("../slideMasters/slideMaster1.xml"), false}});
    package.set("ppt/theme/theme1.xml", Xml(Theme()));
}

} // namespace korva
