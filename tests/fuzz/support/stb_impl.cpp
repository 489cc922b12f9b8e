// The image and Vorbis decoders compiled into the fuzz programs, so that they are instrumented
// (coverage and AddressSanitizer); these definitions take the place of the shared library's.
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#include <stb/stb_vorbis.h>
