// SPDX-License-Identifier: GPL-3.0-or-later
#include "pixelfile.h"

#include <QFile>
#include <QSaveFile>

#include <cstring>
#include <memory>

namespace {

struct Header
{
    char magic[4];
    quint32 width;
    quint32 height;
    quint32 format;
};
static_assert(sizeof(Header) == 16, "the pixels begin 16 bytes in, aligned as drawing wants them");

constexpr char Magic[4] = {'V', 'P', 'X', '1'};
// Far above any picture the program has, and small enough that the sizes cannot overflow.
constexpr quint32 LargestSide = 16384;

bool isPixelFormat(quint32 format)
{
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied;
}

} // namespace

namespace PixelFile {

bool write(const QImage &picture, const QString &path)
{
    if (picture.isNull())
        return false;
    const QImage pixels =
        picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    Header header{};
    std::memcpy(header.magic, Magic, sizeof Magic);
    header.width = quint32(pixels.width());
    header.height = quint32(pixels.height());
    header.format = quint32(pixels.format());
    // Written beside the file and renamed over it, so that a program that has the old file mapped
    // keeps reading whole pages.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(reinterpret_cast<const char *>(&header), sizeof header);
    const qsizetype rowBytes = qsizetype(header.width) * 4;
    for (int y = 0; y < pixels.height(); ++y)
        file.write(reinterpret_cast<const char *>(pixels.constScanLine(y)), rowBytes);
    return file.commit();
}

QImage map(const QString &path)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly) || file->size() < qint64(sizeof(Header)))
        return QImage();
    Header header;
    if (file->read(reinterpret_cast<char *>(&header), sizeof header) != qint64(sizeof header)
        || std::memcmp(header.magic, Magic, sizeof Magic) != 0 || header.width == 0 || header.height == 0
        || header.width > LargestSide || header.height > LargestSide || !isPixelFormat(header.format))
        return QImage();
    const qint64 size = qint64(sizeof header) + qint64(header.width) * header.height * 4;
    if (file->size() != size)
        return QImage();
    const uchar *bytes = file->map(0, size);
    if (!bytes)
        return QImage();
    // The image keeps the file, and with it the mapping, for as long as it lives.
    QFile *owner = file.release();
    return QImage(
        bytes + sizeof header, int(header.width), int(header.height), qsizetype(header.width) * 4,
        QImage::Format(header.format), [](void *info) { delete static_cast<QFile *>(info); }, owner);
}

} // namespace PixelFile
