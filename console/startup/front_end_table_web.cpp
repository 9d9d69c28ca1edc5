// The page's one front end: the canvas.
#include "front_end_table.h"

#include "web.h"

static const front_end* const rows[] = {
    &web_front_end,
};

const std::span<const front_end* const> front_end_table(rows);
