// Debian's libstb.so carries the stb implementations on a desktop; the browser
// build has no shared libraries, so they are compiled here from the same headers.
#define STB_TRUETYPE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#include <stb_truetype.h>
