// The main of a library's image generator: draws each picture it names by id and writes the PNGs
// with the resource list that the build compiles in (zt_add_image_resources in cmake/zt.cmake).
#pragma once

#include <cstdio>
#include <functional>
#include <map>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTextStream>

namespace platform {

using ImageDrawers = std::map<int, std::function<QImage()>>;

// argv: <output folder> <resource name>. Writes <folder>/<id>.png and <folder>/<name>.qrc with the
// prefix /<name>. Returns the process exit code.
inline int writeImageResources(int argc, char** argv, const ImageDrawers& drawers)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <output folder> <resource name>\n", argv[0]);
        return 2;
    }
    QGuiApplication app(argc, argv);  // fonts for pictures with text
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString name = QString::fromLocal8Bit(argv[2]);
    if (!QDir().mkpath(folder))
        return 1;
    QFile list(folder + '/' + name + ".qrc");
    if (!list.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    QTextStream out(&list);
    out << "<RCC>\n  <qresource prefix=\"/" << name << "\">\n";
    for (const auto& [id, draw] : drawers) {
        const QString file = QString::number(id) + ".png";
        if (!draw().save(folder + '/' + file, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
        out << "    <file>" << file << "</file>\n";
    }
    out << "  </qresource>\n</RCC>\n";
    return list.error() == QFile::NoError ? 0 : 1;
}

}  // namespace platform
