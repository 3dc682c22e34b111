// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QString>

// A picture kept as the pixels that drawing reads, so that the program maps the file instead of
// decoding a compressed picture: a 16-byte header ("VPX1", then width, height and the QImage format
// as 32-bit numbers), then the rows, four bytes a pixel without padding, all in the byte order of
// the machine that wrote it. A mapped picture costs no time to load and no memory of its own: only
// the pages that drawing reads are brought in, from the file.
namespace PixelFile {

// The picture in 32-bit pixels (RGB32, or premultiplied ARGB32 where it has an alpha channel).
bool write(const QImage &picture, const QString &path);

// The mapped picture, read-only, or a null image when the file is missing or is no pixel file of
// this machine's sort.
QImage map(const QString &path);

} // namespace PixelFile
