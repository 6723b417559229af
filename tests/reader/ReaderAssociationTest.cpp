// Handbooks registered with the desktop for this copy of the reader, in a throw-away data
// folder.
#include "reader/ReaderAssociation.h"

#include "reader/ReaderFiles.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

using namespace reader;

namespace {

// Reads at most 1 MiB. A failed read is reported with its path but does not stop the test, so the
// checks that follow still run on whatever was read.
std::string read(const std::string& path) {
    std::string bytes;
    EXPECT_EQ(files::readFile(platform::NativePath(path), 1 << 20, bytes), files::ReadResult::Ok)
        << path;
    return bytes;
}

TEST(ReaderAssociation, WritesTheMimePackageAndDesktopEntry) {
    // The test does not create this data folder, so the registration has to make it along with the
    // folders below it.
    const std::string home = testenv::makeScratchFolder() + "/data";
    const std::string icon = testenv::makeScratchFolder() + "/VQ_HB4.svg";
    ASSERT_TRUE(files::writeFile(platform::NativePath(icon), "<svg/>"));
    // The space and the "$" in the program path are there to exercise the quoting of the Exec
    // line.
    ASSERT_TRUE(registerHandbookAssociation(platform::NativePath(home),
                                            platform::NativePath("/opt/my $dir/veltrum"),
                                            platform::NativePath(icon)));
    EXPECT_EQ(handbookMimeType(), "application/x-veltrum.handbook4.file");
    const std::string package = read(home + "/mime/packages/x-veltrum.handbook4.file.xml");
    EXPECT_NE(package.find("<mime-type type=\"application/x-veltrum.handbook4.file\">"),
              std::string::npos);
    EXPECT_NE(package.find("<comment>Veltrum HandBook (4) File</comment>"), std::string::npos);
    // With case-sensitive set to false, the pattern also covers names such as BOOK.HB4.
    EXPECT_NE(package.find("<glob pattern=\"*.hb4\" case-sensitive=\"false\"/>"),
              std::string::npos);
    const std::string entry = read(home + "/applications/veltrum.desktop");
    // The program path is quoted, its "$" escaped for the desktop and again for the string.
    EXPECT_NE(entry.find("Exec=\"/opt/my \\\\$dir/veltrum\" %f\n"), std::string::npos);
    EXPECT_NE(entry.find("MimeType=application/x-veltrum.handbook4.file;\n"), std::string::npos);
    // The icon is copied under a name made from the MIME type, with the slash turned into a
    // hyphen, because icon themes look up file types that way. Its own name, VQ_HB4.svg, is not
    // kept.
    EXPECT_EQ(
        read(home + "/icons/hicolor/scalable/mimetypes/application-x-veltrum.handbook4.file.svg"),
        "<svg/>");
    // The tool runs come back as argument lists, so they can be compared here word by word. The
    // last one makes the new desktop entry the default for the type, and so names the entry file
    // checked above.
    const auto tools = associationToolRuns(home);
    ASSERT_EQ(tools.size(), 3u);
    EXPECT_EQ(tools[2], (std::vector<std::string>{"xdg-mime", "default", "veltrum.desktop",
                                                  "application/x-veltrum.handbook4.file"}));
}

TEST(ReaderAssociation, RefusesAnUnusableProgramOrFolder) {
    const std::string home = testenv::makeScratchFolder() + "/data";
    EXPECT_FALSE(registerHandbookAssociation(platform::NativePath(home), platform::NativePath(""),
                                             platform::NativePath("")));
    // A desktop entry is started from no particular working folder, so a relative program path
    // would not lead reliably to the reader.
    EXPECT_FALSE(registerHandbookAssociation(platform::NativePath(home),
                                             platform::NativePath("relative/veltrum"),
                                             platform::NativePath("")));
    // Desktop entries are read line by line, so a newline in the path would end the Exec line
    // early and turn the rest into a line of its own.
    EXPECT_FALSE(registerHandbookAssociation(platform::NativePath(home),
                                             platform::NativePath("/opt/velt\nrum"),
                                             platform::NativePath("")));
    // None of the three refusals may leave a desktop entry behind.
    EXPECT_FALSE(files::fileExists(platform::NativePath(home + "/applications/veltrum.desktop")));
    // A data folder that is a file cannot take the package.
    const std::string file = testenv::makeScratchFolder() + "/plain";
    ASSERT_TRUE(files::writeFile(platform::NativePath(file), "x"));
    // The program path is acceptable this time, which leaves the data folder as the reason for the
    // refusal.
    EXPECT_FALSE(registerHandbookAssociation(platform::NativePath(file),
                                             platform::NativePath("/opt/veltrum"),
                                             platform::NativePath("")));
}

} // namespace
