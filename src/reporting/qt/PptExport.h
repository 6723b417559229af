#pragma once
// The presentation export of the graphic reports: each report page becomes one slide of a
// presentation file (.pptx) that our own writer makes, from a copy of the template presentation
// in the program folder when there is one, else as a small presentation of its own.
//
// A template gives the slides their master and decorations: its leading slides and its master
// are filled once from the first page's tokens; its last slide takes the first page, and its
// shapes (the title and everything that is no other placeholder) are copied onto every later
// page's slide. Texts "``name``" are filled from the page's name=value pairs, the export notes
// and the date and time of the start.
//
// A page goes onto its slide as one picture (the page drawn at print resolution) or, with
// individual objects, as separate lines, shapes and text boxes. The file is written when the
// export finishes, into a temporary file beside the target that replaces it only when
// complete: a cancelled or failed export leaves an earlier file as it was.
#include <QByteArray>
#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "reporting/PptExportRules.h"
#include "reporting/WmfReport.h"
#include "reporting/qt/PptxPackage.h"

namespace korva {

struct GenShape;

class PptExport {
public:
    PptExport();
    ~PptExport();

    // Starts an export into `outputFile`; false when it cannot start (the user has been told
    // why).
    bool BeginPowerPointExport(const platform::NativePath& outputFile, bool landscape,
                               bool individualObjects);
    // Puts name=value pairs separated by chr(4) in front of the export notes.
    void AppendExportNotes(const std::string& notes);
    // Adds the page as the next slide; false (the user told) when it cannot.
    bool ExportPageToPowerPoint(const ReportPage& page, const std::string& pageSettings);
    // The step after the last page that used to run an installation macro: it never runs one.
    bool RunModifySlidesMacro();
    // Writes the file unless cancelled; returns true when the file was written. With `view`
    // the user is offered to open it.
    bool FinishPowerPointExport(bool cancelled, bool view);

    // ---- State for the tests ----
    bool templateUsed() const { return templateUsed_; }
    const platform::NativePath& templatePath() const { return templatePath_; }
    int32_t slideNumber() const { return slideNumber_; }
    const PptArea& pictureArea() const { return pictureArea_; }
    const PptArea& coverArea() const { return coverArea_; }
    double textBoxWidth() const { return boxWidth_; }
    double textBoxHeight() const { return boxHeight_; }
    const std::string& exportNotes() const { return exportNotes_; }

    // The resolution the page pictures are drawn at, at most (dots per inch).
    static constexpr int32_t kMaxPictureDpi = 300;
    // The largest template file read.
    static constexpr uint64_t kMaxTemplateBytes = 128ull << 20;

    struct Slide;

private:
    bool openTemplate(const platform::NativePath& path);
    void makeOwnPresentation(bool landscape);
    bool loadSlides();
    Slide* addSlide(const QString& layoutType);
    std::string layoutPart(const QString& type);
    void expandSlideTexts(Slide& slide);
    void placePicture(Slide& slide, const ReportPage& page, const PptArea& area);
    void placeObjects(Slide& slide, const ReportPage& page, const PptArea& area);
    bool findTextBoxMarker(Slide& slide, std::vector<GenShape>& shapes);
    QString addMedia(Slide& slide, const QByteArray& png);
    bool store(QString& error);
    void fail(const QString& why);

    platform::NativePath outputFile_;
    platform::NativePath templatePath_;
    bool landscape_ = true;
    bool individualObjects_ = false;
    bool templateUsed_ = false;
    bool started_ = false;
    int32_t slideNumber_ = 0;
    PptArea pictureArea_;
    PptArea coverArea_;
    bool markerFound_ = false;
    double boxWidth_ = 230.0;
    double boxHeight_ = 16.0;
    std::string exportNotes_;
    ExportTokenList tokens_;
    QString pageTitle_;
    std::vector<std::unique_ptr<pptx::XmlNode>> decorations_;
    std::vector<pptx::Relationship> decorationRels_;
    std::string decorationPart_;

    pptx::Package package_;
    std::string presentationPart_;
    std::unique_ptr<pptx::XmlNode> presentation_;
    std::vector<pptx::Relationship> presentationRels_;
    std::vector<std::unique_ptr<Slide>> slides_;
    int32_t mediaCount_ = 0;
    int64_t slideWidth_ = 9144000;
    int64_t slideHeight_ = 6858000;
};

// The error box of a page that cannot be placed.
inline constexpr const char* kPptPageError =
    "Unknown error trying to export to the presentation file";

} // namespace korva
