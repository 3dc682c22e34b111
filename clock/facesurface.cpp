// SPDX-License-Identifier: GPL-3.0-or-later
#include "facesurface.h"

#include "facegeometry.h"

#include <valuerules.h>

#include <QPaintEvent>
#include <QResizeEvent>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {
// Stretched copies larger than this are not worth keeping between redraws.
constexpr int LargestKeptExtent = 8192;
// How many areas drawn over the backdrop are put back one by one.
constexpr qsizetype LargestChangedAreas = 64;
// Lines longer than this, in pixels, are drawn flat-ended with round discs on their ends.
constexpr double LongStroke = 256.0;
} // namespace

FaceSurface::FaceSurface(QWidget *parent)
    : QWidget(parent)
{
    setScaleModeTwips();
}

FaceSurface::~FaceSurface() = default;

void FaceSurface::setBackColor(const QColor &color)
{
    m_backColor = color;
}

void FaceSurface::clear()
{
    endPainting();
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (m_image.size() != pixels || m_image.isNull()) {
        m_image = QImage(pixels, QImage::Format_RGB32);
        m_image.setDevicePixelRatio(ratio);
    }
    m_image.fill(m_backColor);
    m_uniform = m_backColor.alpha() == 255;
    m_uniformColor = m_backColor;
    if (!m_picture.isNull() && !m_image.isNull()) {
        painter().drawImage(QPointF(0, 0), m_picture);
        m_uniform = false;
    }
    m_overBackdrop = {rect()};
    dropLayer();
    update();
}

QImage FaceSurface::drawablePicture(const QImage &picture)
{
    switch (picture.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return picture;
    default:
        break;
    }
    if (picture.isNull())
        return QImage();
    return picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                             : QImage::Format_RGB32);
}

void FaceSurface::setPicture(const QImage &picture)
{
    m_picture = drawablePicture(picture);
    if (m_autoSize)
        fitToPicture();
    clear();
}

void FaceSurface::setAutoSize(bool autoSize)
{
    m_autoSize = autoSize;
    if (m_autoSize)
        fitToPicture();
}

void FaceSurface::fitToPicture()
{
    if (!m_picture.isNull())
        resize(m_picture.deviceIndependentSize().toSize());
}

void FaceSurface::setScaleModeTwips()
{
    m_twipsScale = true;
    m_scaleLeft = 0.0;
    m_scaleTop = 0.0;
    m_scaleWidth = ValueRules::pixelsToTwips(width());
    m_scaleHeight = ValueRules::pixelsToTwips(height());
}

void FaceSurface::setScale(double left, double top, double width, double height)
{
    m_twipsScale = false;
    m_scaleLeft = left;
    m_scaleTop = top;
    m_scaleWidth = width;
    m_scaleHeight = height;
}

double FaceSurface::widthTwips() const
{
    return ValueRules::pixelsToTwips(width());
}

void FaceSurface::setDrawWidth(int pixels)
{
    m_drawWidth = pixels;
}

double FaceSurface::xScale() const
{
    return m_scaleWidth != 0.0 ? width() / m_scaleWidth : 0.0;
}

double FaceSurface::yScale() const
{
    return m_scaleHeight != 0.0 ? height() / m_scaleHeight : 0.0;
}

QPointF FaceSurface::toPixels(const QPointF &point) const
{
    return QPointF((point.x() - m_scaleLeft) * xScale() + 0.5, (point.y() - m_scaleTop) * yScale() + 0.5);
}

void FaceSurface::drawLine(const QPointF &from, const QPointF &to, const QColor &color)
{
    if (m_image.isNull())
        return;
    const QLineF line(toPixels(from), toPixels(to));
    if (const std::optional<QLineF> visible = FaceGeometry::clippedLine(line, reach()))
        strokeLine(*visible, color);
}

void FaceSurface::drawRadialLines(const QPointF &centre, const QList<QLineF> &lines, const QColor &color)
{
    if (lines.isEmpty() || m_image.isNull())
        return;
    QList<QLineF> pixelLines;
    pixelLines.reserve(lines.size());
    for (const QLineF &line : lines)
        pixelLines.append(QLineF(toPixels(line.p1()), toPixels(line.p2())));
    const FaceGeometry::RadialLines plan =
        FaceGeometry::radialLines(pixelLines, toPixels(centre), xScale(), yScale(), visibleArea(), halfPenWidth());
    fillPolygons(plan.fills, color);
    for (const QList<QLineF> &neighbours : plan.strokes)
        strokeLines(neighbours, color);
}

void FaceSurface::strokeLines(const QList<QLineF> &lines, const QColor &color)
{
    if (m_image.isNull())
        return;
    for (const QLineF &line : FaceGeometry::strokedLines(lines, reach(), halfPenWidth()))
        strokeLine(line, color);
}

QRectF FaceSurface::visibleArea() const
{
    // A pixel beyond each side, for the smoothing of edges.
    return QRectF(QPointF(0, 0), QSizeF(size())).adjusted(-1.0, -1.0, 1.0, 1.0);
}

QRectF FaceSurface::reach() const
{
    // Beyond half the pen width (and a pixel for the smoothing) a line leaves no trace, so only
    // the part within that margin around the surface is drawn; it paints the same pixels.
    const double margin = halfPenWidth() + 1.0;
    return QRectF(QPointF(0, 0), QSizeF(size())).adjusted(-margin, -margin, margin, margin);
}

double FaceSurface::halfPenWidth() const
{
    return qMax(1, m_drawWidth) / 2.0;
}

void FaceSurface::strokeLine(const QLineF &line, const QColor &color)
{
    if (m_uniform && color == m_uniformColor)
        return;
    const QRectF surface(QPointF(0, 0), QSizeF(size()));
    const double halfWidth = halfPenWidth();
    if (color.alpha() == 255 && FaceGeometry::farthestDistance(surface, line) + 1.0 <= halfWidth) {
        painter().fillRect(surface, color);
        m_uniform = true;
        m_uniformColor = color;
        changed(surface);
        return;
    }
    // A stroke whose outline reaches far beyond the surface costs the rasteriser far more than its
    // visible part: that part is worked out here and filled instead.
    const double beyond = std::max(surface.width(), surface.height());
    const QRectF stroke =
        QRectF(line.p1(), line.p2()).normalized().adjusted(-halfWidth, -halfWidth, halfWidth, halfWidth);
    if (!surface.adjusted(-beyond, -beyond, beyond, beyond).contains(stroke)) {
        fillPolygons({FaceGeometry::capsulePolygon(line, halfWidth, visibleArea())}, color);
        return;
    }
    m_uniform = false;
    QPainter &p = painter();
    if (halfWidth > 0.5 && line.length() > LongStroke) {
        // The rasteriser's cost for a round-capped line grows with the square of its length, for
        // a flat-ended one only with its length: long lines get their round ends as discs.
        p.setPen(QPen(color, 2.0 * halfWidth, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(line);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(line.p1(), halfWidth, halfWidth);
        p.drawEllipse(line.p2(), halfWidth, halfWidth);
        p.setBrush(Qt::NoBrush);
        changed(stroke);
        return;
    }
    p.setPen(QPen(color, 2.0 * halfWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (line.p1() == line.p2())
        p.drawPoint(line.p1());
    else
        p.drawLine(line);
    changed(stroke);
}

void FaceSurface::fillPolygons(const QList<QPolygonF> &polygons, const QColor &color)
{
    const QPainterPath path = FaceGeometry::windingPath(polygons);
    if (path.isEmpty())
        return;
    m_uniform = false;
    QPainter &p = painter();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(path);
    p.setBrush(Qt::NoBrush);
    changed(path.boundingRect());
}

bool FaceSurface::paintPicture(const QImage &original, double x, double y, double width, double height)
{
    const QImage picture = drawablePicture(original);
    if (picture.isNull() || m_image.isNull())
        return false;
    const QRectF target(QPointF((x - m_scaleLeft) * xScale(), (y - m_scaleTop) * yScale()),
                        QSizeF(width * xScale(), height * yScale()));
    const qreal ratio = m_image.devicePixelRatio();
    const QSize pixels = (target.size() * ratio).toSize();
    QPainter &p = painter();
    if (pixels.isEmpty() || pixels.width() > LargestKeptExtent || pixels.height() > LargestKeptExtent) {
        p.drawImage(target, picture);
        m_uniform = false;
        changed(target);
        return true;
    }
    if (m_stretchedSource.cacheKey() != picture.cacheKey() || m_stretched.size() != pixels) {
        m_stretchedSource = picture;
        m_stretched = picture.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_stretched.setDevicePixelRatio(ratio);
    }
    p.drawImage(target.topLeft(), m_stretched);
    m_uniform = false;
    changed(target);
    return true;
}

QImage FaceSurface::image() const
{
    endPainting();
    return m_image;
}

void FaceSurface::keepBackdrop()
{
    // The image becomes a copy of its own when it is painted on next; from then on only what is
    // drawn over the backdrop needs to be put back.
    endPainting();
    m_backdrop = m_image;
    m_backdropUniform = m_uniform;
    m_backdropUniformColor = m_uniformColor;
    m_overBackdrop.clear();
    dropLayer();
}

bool FaceSurface::restoreBackdrop()
{
    if (!backdropFits())
        return false;
    endPainting();
    for (const QRect &area : std::as_const(m_overBackdrop))
        copyFromBackdrop(area);
    m_uniform = m_backdropUniform;
    m_uniformColor = m_backdropUniformColor;
    m_overBackdrop.clear();
    dropLayer();
    return true;
}

void FaceSurface::keepLayer()
{
    if (!backdropFits())
        return;
    endPainting();
    m_layerAreas = m_overBackdrop;
    m_layerPatches.clear();
    for (const QRect &area : std::as_const(m_layerAreas))
        m_layerPatches.append(m_image.copy(pixelArea(area)));
    m_layerUniform = m_uniform;
    m_layerUniformColor = m_uniformColor;
    m_overLayer.clear();
    m_hasLayer = true;
}

bool FaceSurface::restoreLayer()
{
    if (!m_hasLayer || !backdropFits())
        return false;
    endPainting();
    // Where something was drawn over the layer the backdrop comes back first, then the layer's own
    // pixels where it covers that place: elsewhere the image still holds both.
    for (const QRect &area : std::as_const(m_overLayer)) {
        copyFromBackdrop(area);
        const QRect pixels = pixelArea(area);
        for (qsizetype i = 0; i < m_layerAreas.size(); ++i) {
            const QRect layer = pixelArea(m_layerAreas.at(i));
            const QRect both = layer & pixels;
            if (both.isEmpty())
                continue;
            copyPixels(m_layerPatches.at(i), both.topLeft() - layer.topLeft(), both);
        }
    }
    m_uniform = m_layerUniform;
    m_uniformColor = m_layerUniformColor;
    m_overBackdrop = m_layerAreas;
    m_overLayer.clear();
    return true;
}

void FaceSurface::dropLayer()
{
    m_hasLayer = false;
    m_layerAreas.clear();
    m_layerPatches.clear();
    m_overLayer.clear();
}

bool FaceSurface::backdropFits() const
{
    const qreal ratio = devicePixelRatioF();
    return !m_backdrop.isNull() && m_backdrop.size() == (QSizeF(size()) * ratio).toSize()
        && m_backdrop.devicePixelRatio() == ratio && m_image.size() == m_backdrop.size();
}

QRect FaceSurface::pixelArea(const QRect &area) const
{
    const qreal ratio = m_image.devicePixelRatio();
    return QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio).toAlignedRect() & m_image.rect();
}

void FaceSurface::copyFromBackdrop(const QRect &area)
{
    const QRect pixels = pixelArea(area);
    copyPixels(m_backdrop, pixels.topLeft(), pixels);
    update(area);
}

// Row by row into the image's pixels target, from source's pixels starting at from.
void FaceSurface::copyPixels(const QImage &source, const QPoint &from, const QRect &target)
{
    const int bytesPerPixel = m_image.depth() / 8;
    for (int y = 0; y < target.height(); ++y)
        std::memcpy(m_image.scanLine(target.top() + y) + target.left() * bytesPerPixel,
                    source.constScanLine(from.y() + y) + from.x() * bytesPerPixel,
                    size_t(target.width()) * bytesPerPixel);
}

void FaceSurface::changed(const QRectF &area)
{
    const QRect pixels = area.toAlignedRect().adjusted(-1, -1, 1, 1) & rect();
    if (pixels.isEmpty())
        return;
    update(pixels);
    addChangedArea(m_overBackdrop, pixels, rect());
    if (m_hasLayer)
        addChangedArea(m_overLayer, pixels, rect());
}

// Beyond a few dozen areas the whole surface counts as changed.
void FaceSurface::addChangedArea(QList<QRect> &areas, const QRect &area, const QRect &whole)
{
    if (areas.size() == 1 && areas.first() == whole)
        return;
    if (areas.size() < LargestChangedAreas)
        areas.append(area);
    else
        areas = {whole};
}

void FaceSurface::setVisibleShape(const QPainterPath &shape)
{
    if (m_shaped && shape == m_visibleShape)
        return;
    m_visibleShape = shape;
    m_shaped = true;
    m_shapeEdgeValid = false;
    update();
}

void FaceSurface::updateShapeEdge()
{
    // The coverage the smoothing gives each pixel, worked out by the same rasteriser that paints.
    QImage coverage(size(), QImage::Format_Alpha8);
    coverage.fill(0);
    {
        QPainter p(&coverage);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawPath(m_visibleShape);
    }
    QList<QRect> whole;
    for (int y = 0; y < coverage.height(); ++y) {
        const uchar *line = coverage.constScanLine(y);
        for (int x = 0; x < coverage.width();) {
            int end = x;
            while (end < coverage.width() && line[end] == 255)
                ++end;
            if (end > x)
                whole.append(QRect(x, y, end - x, 1));
            x = end + 1;
        }
    }
    QRegion inside;
    inside.setRects(whole.constData(), int(whole.size()));
    m_shapeEdge = QRegion(rect()) - inside;
    m_shapeEdgeValid = true;
}

QPainter &FaceSurface::painter()
{
    if (!m_painter) {
        m_painter = std::make_unique<QPainter>(&m_image);
        m_painter->setRenderHint(QPainter::Antialiasing);
        m_painter->setRenderHint(QPainter::SmoothPixmapTransform);
    }
    return *m_painter;
}

void FaceSurface::endPainting() const
{
    m_painter.reset();
}

void FaceSurface::paintEvent(QPaintEvent *event)
{
    endPainting();
    if (m_image.isNull())
        return;
    QPainter p(this);
    if (m_shaped && m_visibleShape.isEmpty())
        return;
    if (m_image.devicePixelRatio() == 1.0) {
        // Where the shape covers whole pixels it shows the image as it is: painting only there,
        // as a redraw of the hands mostly does, needs no smoothing.
        if (m_shaped && !m_shapeEdgeValid)
            updateShapeEdge();
        if (!m_shaped || !event->region().intersects(m_shapeEdge)) {
            copyToScreen(p, event->region());
            return;
        }
    }
    p.setClipRegion(event->region());
    if (!m_shaped) {
        p.drawImage(QPointF(0, 0), m_image);
        return;
    }
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QBrush(m_image));
    p.drawPath(m_visibleShape);
}

// One rectangle at a time the clip stays a rectangle, through which the raster engine copies rows;
// through a clip of many rectangles it blends span by span and wakes helper threads for the larger
// areas, once a second while the hands move.
void FaceSurface::copyToScreen(QPainter &p, const QRegion &region) const
{
    for (const QRect &area : region) {
        p.setClipRect(area);
        p.drawImage(area.topLeft(), m_image, area);
    }
}

void FaceSurface::resizeEvent(QResizeEvent *event)
{
    endPainting();
    dropLayer();
    m_shapeEdgeValid = false;
    if (m_twipsScale)
        setScaleModeTwips();
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(event->size()) * ratio).toSize();
    if (pixels.isEmpty()) {
        m_image = QImage();
        return;
    }
    QImage grown(pixels, QImage::Format_RGB32);
    grown.setDevicePixelRatio(ratio);
    grown.fill(m_backColor);
    if (!m_image.isNull()) {
        QPainter p(&grown);
        p.drawImage(QPointF(0, 0), m_image);
    }
    m_image = grown;
    m_uniform = false;
}
