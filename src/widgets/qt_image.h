#pragma once

#include <QImage>

#include "tileset/image.h"

// A screen copy of a core image; the core image keeps its own format.
QImage toQImage(const karvell::Image& image);
