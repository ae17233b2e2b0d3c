// A click on a source picture, three ways.
#include "bench/source_clicks.h"

#include "platform/picture/reference_decode.h"
#include "platform/picture/sampled_picture.h"
#include "platform/picture/stretch_draw.h"
#include "tile/compose_tile.h"
#include "tile/tile_grids.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>

namespace kelmorite::bench {
namespace {

// The whole source is stretched into a 205 x 205 preview and one tile is composed; the XOR of a
// pixel of each keeps both drawings in use.
std::size_t drawClick(const PixelSource& source)
{
    Bitmap preview(205, 205);
    stretchDraw(preview, {0, 0, 205, 205}, source);
    const Bitmap tile = ComposeTile(source, 0, Background::On);
    return std::size_t(preview.pixel(100, 100) ^ tile.pixel(30, 30));
}

}  // namespace

// The sampled reader reads only the pixels the 205-pixel preview grid needs.
std::size_t clickSampled(const std::string& path) { return drawClick(loadSampledPicture(path, PreviewGrids(205))); }

std::size_t clickFull(const std::string& path) { return drawClick(referenceDecodeFile(path)); }

std::size_t clickQt(const std::string& path)
{
    // The file is decoded once and scaled twice, each time nearest-neighbour.
    const QImage image(QString::fromStdString(path));
    const QImage preview = image.scaled(205, 205, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // A 139 x 139 canvas filled with magenta gets the 68 x 68 picture at its top left, so (30, 30)
    // lies inside the picture.
    QImage tile(139, 139, QImage::Format_RGB32);
    tile.fill(QColor(255, 0, 255));
    QPainter(&tile).drawImage(0, 0, image.scaled(68, 68, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    return std::size_t(preview.pixel(100, 100) ^ tile.pixel(30, 30));
}

}  // namespace kelmorite::bench
