// The browser build has no system libstb to link: stb_image's code is compiled here once.
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
