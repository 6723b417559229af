// The RTF we write for a report, read back by LibreOffice Writer (headless): text, bold runs,
// pages, sections with their headers, page-number fields and pictures. Skipped where soffice
// is not installed.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include "reporting/qt/RichReport.h"
#include "reporting/qt/RtfWriter.h"
#include "support/TestEnv.h"

namespace korva {
namespace {

class RtfReadBack : public ::testing::Test {
protected:
    void SetUp() override {
        soffice_ = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        // The skip returns from SetUp at once, so the folder is not made and the test body does
        // not run.
        if (soffice_.isEmpty()) GTEST_SKIP() << "soffice is not installed";
        folder_ = QString::fromStdString(testenv::makeScratchFolder());
    }

    // Writes the report as RTF and has LibreOffice convert it to `format`; the converted file.
    QString Convert(const RichReport& report, const QString& format, const QString& ext) {
        const QString rtf = folder_ + QStringLiteral("/report.rtf");
        QFile file(rtf);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(writeRtf(report));
        file.close();
        QProcess process;
        // A profile inside the scratch folder keeps this run apart from the user's own LibreOffice
        // settings and from an instance already open on them.
        process.start(soffice_, {QStringLiteral("-env:UserInstallation=file://") + folder_ +
                                     QStringLiteral("/profile"),
                                 QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                                 format, QStringLiteral("--outdir"), folder_, rtf});
        EXPECT_TRUE(process.waitForFinished(180000));
        // soffice names its output after the input, so report.rtf becomes report.pdf or
        // report.html. The path is returned even if the conversion failed.
        return folder_ + QStringLiteral("/report.") + ext;
    }

    static QString Run(const QString& program, const QStringList& args) {
        QProcess process;
        process.start(program, args);
        process.waitForFinished(60000);
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    static std::unique_ptr<RichReport> Sample() {
        auto report = std::make_unique<RichReport>();
        // This makes three pages: ADVPAGE starts the second and the second SECHDR the third, with
        // a header of its own.
        const std::string markup = "|SECFTR:Footer text|\r\n"
                                   "|SECHDR:First header|Plain \\Bbold words\\b after\\*"
                                   "A\\Ttabbed\\*\r\n"
                                   "|ADVPAGE|Second page\\*\r\n"
                                   "|SECHDR:Other header|Third page \\Ic\xf4"
                                   "t\\i {braces} back\\\\slash\\*";
        EXPECT_TRUE(MarkupToRichText(*report, markup, nullptr, nullptr));
        return report;
    }

    QString soffice_;
    QString folder_;
};

TEST_F(RtfReadBack, PagesHeadersFootersAndTextSurvive) {
    const auto report = Sample();
    ASSERT_EQ(report->pageCount(), 3);
    const QString pdf = Convert(*report, QStringLiteral("pdf"), QStringLiteral("pdf"));
    ASSERT_TRUE(QFile::exists(pdf));
    EXPECT_TRUE(Run(QStringLiteral("pdfinfo"), {pdf}).contains(QRegularExpression("Pages:\\s+3")));
    // Equal -f and -l limits pdftotext to page n, and the final dash sends the text to standard
    // output.
    const auto page = [&](int n) {
        return Run(QStringLiteral("pdftotext"),
                   {QStringLiteral("-f"), QString::number(n), QStringLiteral("-l"),
                    QString::number(n), QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    };
    const QString one = page(1), two = page(2), three = page(3);
    EXPECT_TRUE(one.contains("First header")) << one.toStdString();
    EXPECT_TRUE(one.contains("Plain bold words after")) << one.toStdString();
    EXPECT_TRUE(one.contains("Footer text"));
    // The page number must stand alone on its line, so a digit within other text does not count.
    EXPECT_TRUE(one.contains(QRegularExpression("\\n\\s*1\\s*\\n"))) << one.toStdString();
    EXPECT_TRUE(two.contains("Second page"));
    // The second page sets no header, so it must carry on the one from its section.
    EXPECT_TRUE(two.contains("First header"));
    EXPECT_TRUE(two.contains(QRegularExpression("\\n\\s*2\\s*\\n"))) << two.toStdString();
    EXPECT_TRUE(three.contains("Other header"));
    // The markup's single byte F4 must come back as the two UTF-8 bytes C3 B4. Braces and
    // backslashes are control characters in RTF, so they survive only if the writer escapes them.
    EXPECT_TRUE(three.contains(QString::fromUtf8("Third page c\xc3\xb4t {braces} back\\slash")))
        << three.toStdString();
}

TEST_F(RtfReadBack, BoldRunsStayBold) {
    const auto report = Sample();
    const QString html = Convert(*report, QStringLiteral("html"), QStringLiteral("html"));
    QFile file(html);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The HTML may break a line between the words, hence \s+ instead of a plain space.
    EXPECT_TRUE(text.contains(QRegularExpression("<b>\\s*bold\\s+words\\s*</b>")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QRegularExpression("<b>[^<]*Plain")));
}

} // namespace
} // namespace korva
