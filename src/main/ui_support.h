#pragma once

#include <QImage>
#include <QString>

#include <cstdint>

#include "tileset/image.h"

// A core message ("cannot open ...") as a sentence for the status line.
QString statusSentence(const char* message);
// 8876 -> "8,876": the status texts are fixed, whatever the locale.
QString withThousands(std::uint64_t n);
// A screen copy of a core image; the core image keeps its own format.
QImage toQImage(const karvell::Image& image);
