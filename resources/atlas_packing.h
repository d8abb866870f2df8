// Packing many small bitmaps into one atlas bitmap with a 2-pixel border and gaps, on the smallest
// (then squarest) power-of-two size that holds them all: a size holds them when shelves closed at
// their own height (the taller bitmaps first), shelves all as tall as the tallest bitmap (input
// order) or maximal rectangles (the longer side first, each into the free box it fills best) place
// every one. Fonts pack their glyph images with it; bitmap sequences pack their frames.
#pragma once

struct Bitmap;

enum { ATLAS_MAX_SIDE = 8192, ATLAS_GAP = 2 };

// Packs the bitmaps' pixels into atlas (its old pixels are freed, its size and pixels replaced) and
// sets each bitmap's texture rectangle (hardware left, top, right, bottom) to its place as fractions
// of the atlas. The maxima are capped at 8192. False, with a warning, when no size fits.
bool OVI_PackBitmaps(Bitmap* atlas, Bitmap* const* bitmaps, int count, int maximum_width, int maximum_height);

// True when both bitmaps have pixels of the same size that differ by at most 3 in 255 per channel.
bool BitmapPixelsMatch(const Bitmap* a, const Bitmap* b);

// True when the packer places the bitmaps in an atlas of width x height (exposed for tests and
// the packing benchmark).
bool OVI_AtlasFits(Bitmap* const* bitmaps, int count, int width, int height);
// True when the bitmaps fit, in input order, on shelves all as tall as the tallest bitmap into an
// atlas of width x height: the packer's earlier rule, one of the three it tries (exposed for tests).
bool OVI_ShelvesFit(Bitmap* const* bitmaps, int count, int width, int height);
