#pragma once

// Real libraries for the texture and tip-shape panels in folders of the test's own: ".vtex"
// files written by the texture library itself, and PNG tip shapes in a brush folder.
#include "brush/texture_asset.h"
#include "brush/texture_library.h"

#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <string>

namespace vesk::test {

// Points HOME at a folder of the test's own for its lifetime, so the textures panel's own
// library ("textures" in the application data folder) lies under it, never under the user's.
class ScopedHome {
public:
    ScopedHome() : saved_(qgetenv("HOME")) { qputenv("HOME", dir_.path().toLocal8Bit()); }
    ~ScopedHome() { qputenv("HOME", saved_); }
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QByteArray saved_;
};

// Two colours in stripes, so that a colour thumbnail is told apart from any grey one.
inline QImage stripes(QColor a, QColor b, int size = 32) {
    QImage image(size, size, QImage::Format_RGBA8888);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            image.setPixelColor(x, y, (x / 4) % 2 ? b : a);
    return image;
}

// Writes a texture into the folder through the library (the file is named by the id).
inline void writeTexture(const std::filesystem::path& folder, const std::string& id, const std::string& name,
                         const QImage& image, bool colour) {
    TextureLibrary writer(folder);
    QVERIFY(writer.addTexture(name, makeTextureAsset(image, colour), id) >= 0);
}

// Cuts the end off a texture file: its header and grey thumbnail still read, its colour plane
// does not, the way a file cut short by a full disk looks.
inline void truncateTexture(const std::filesystem::path& folder, const std::string& id) {
    QFile file(QString::fromStdString((folder / (id + ".vtex")).string()));
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.resize(file.size() - 100));
}

// A tip-shape image: a soft-edged black disc on white (dark is ink).
inline void writeTipShape(const QString& path, int size = 40) {
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawEllipse(QRectF(4, 4, size - 8, size - 8));
    p.end();
    QVERIFY(image.save(path));
}

} // namespace vesk::test
