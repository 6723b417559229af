// Fuzzes the presentation export's template: the bytes are the template presentation in the
// program folder, and one page (a picture slide, then the same page as individual objects) is
// exported with it. Whatever the bytes, the export must refuse the template or write a file,
// never crash, hang or allocate without bound. Seed: corpus-presentation/template.pptx, which
// the build writes with our own presentation writer.
#include "FuzzUi.h"

#include "model/Settings.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "reporting/DisplayList.h"
#include "reporting/PptExportRules.h"
#include "reporting/qt/PptExport.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

korva::ReportPage page() {
    using korva::DrawOp;
    korva::ReportPage p;
    p.frameWidth = 25400;
    p.frameHeight = 19050;
    p.pixelWidth = 600;
    p.pixelHeight = 450;
    DrawOp font;
    font.kind = DrawOp::Kind::Font;
    font.font.pixelHeight = 20;
    p.ops.push_back(font);
    DrawOp rect;
    rect.kind = DrawOp::Kind::Rect;
    rect.x1 = 10;
    rect.y1 = 10;
    rect.x2 = 200;
    rect.y2 = 80;
    p.ops.push_back(rect);
    DrawOp text;
    text.kind = DrawOp::Kind::Text;
    text.x1 = 20;
    text.y1 = 20;
    text.text = "Risk ``title``";
    p.ops.push_back(text);
    return p;
}

struct Folders {
    std::string program;
    std::string output;
};

const Folders& folders() {
    static const Folders f = [] {
        Folders made;
        const QString base = QDir::tempPath() + "/korva-fuzz-presentation-" +
                             QString::number(QCoreApplication::applicationPid());
        QDir().mkpath(base + "/program");
        QDir().mkpath(base + "/out");
        made.program = (base + "/program/").toStdString();
        made.output = (base + "/out/").toStdString();
        return made;
    }();
    return f;
}

} // namespace

// Qt, fontconfig and HarfBuzz keep their caches until exit: leak reports would be noise.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    fuzzing::installSilentUi();
    platform::setProgramFolderForTests(folders().program);
    platform::setTimeSource([] { return platform::LocalDateTime{2026, 3, 4, 9, 5, 0, 0}; });
    korva::titleroot = "tmpl_report";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QFile templateFile(QString::fromStdString(folders().program + "tmpl_report_l.pptx"));
    if (!templateFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    templateFile.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    templateFile.close();
    for (const bool objects : {false, true}) {
        korva::PptExport e;
        const platform::NativePath out(folders().output + "fuzz.pptx");
        if (!e.BeginPowerPointExport(out, true, objects)) continue;
        e.AppendExportNotes("title=Fuzz\x04reportstyle=Matrix");
        if (e.ExportPageToPowerPoint(page(), "page=1")) e.RunModifySlidesMacro();
        e.FinishPowerPointExport(false, false);
    }
    return 0;
}
