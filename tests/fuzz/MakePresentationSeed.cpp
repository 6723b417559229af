// Writes the seed of the presentation-template fuzzer: the template presentation of the export
// tests (its parts kept as XML text under tests/reporting/data/pptx-template), packed by our own
// presentation writer, so that a run starts from a template the export takes whole.
//   make_presentation_seed FOLDER OUTPUT.pptx
#include "reporting/qt/PptxPackage.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_presentation_seed FOLDER OUTPUT.pptx\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    std::vector<std::string> names;
    while (it.hasNext()) names.push_back(QDir(folder).relativeFilePath(it.next()).toStdString());
    if (names.empty()) {
        std::fprintf(stderr, "make_presentation_seed: no parts in %s\n", argv[1]);
        return 1;
    }
    std::sort(names.begin(), names.end());
    korva::pptx::Package package;
    for (const std::string& name : names) {
        QFile part(folder + QLatin1Char('/') + QString::fromStdString(name));
        if (!part.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "make_presentation_seed: cannot read %s\n", name.c_str());
            return 1;
        }
        package.set(name, part.readAll());
    }
    QByteArray zip;
    QString error;
    if (!package.write(zip, error)) {
        std::fprintf(stderr, "make_presentation_seed: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(zip) != zip.size()) {
        std::fprintf(stderr, "make_presentation_seed: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
