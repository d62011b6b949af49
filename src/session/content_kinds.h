#pragma once

// Every kind of content the map document holds beside its grid and its
// metadata, one line each: its part of MapContent, what "Edit Map" reads,
// an undone reload restores and Save writes of it, and what the views hear
// (SessionObserver::contentChanged), in this order.
#include "session/content_kind.h"
#include "session/regions_content.h"
#include "session/wall_sets_content.h"

namespace karvell {

using MapParts = ContentParts<
    RegionsContent,
    WallSetsContent>;

}  // namespace karvell
