// The version record carried by the executable: product, description and version in a
// section of its own, readable without running it (readelf -p .kovrel_version kovrel).
#include "version.h"

extern "C" {
[[gnu::used, gnu::section(".kovrel_version")]] const char kovrel_version_record[] =
    "Product: Kovrel\n"
    "Description: Kovrel - A performant programming language\n"
    "Version: " KOVREL_VERSION "\n";
}
