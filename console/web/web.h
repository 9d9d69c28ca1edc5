// The page's front end: the machine on a canvas, the page's keys into it.
#pragma once

#include "front_end.h"

extern const front_end web_front_end;
