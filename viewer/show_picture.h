// show_picture: the viewer's steps from opening the file to the decoded
// picture, shared by tauluri's main routine, its tests and its benchmark.
#pragma once

#include "console.h"

// Opens file_name as the picture file, reads it up to the image data, switches
// to mode 13h, loads the global colour table into the colour registers, fills
// the screen with the background colour and decodes the image onto it. The
// format messages and the run-time errors end the program as they do anywhere.
// A missing file is created empty unless create_missing is false.
void show_picture(const text& file_name, bool create_missing = true);
