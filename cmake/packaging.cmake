# The Debian package: `cpack -G DEB` in the build directory writes
# kovrel_<version>_<arch>.deb with everything `cmake --install` puts in place, under /usr.
#
# Dependencies: dpkg-shlibdeps computes those of the linked libraries (only the C library:
# the C++ runtime is linked in). The libraries opened at run time (dlopen) are invisible to
# it and are declared by name: SDL2 for the window, SDL2_ttf and the DejaVu fonts for text
# in the window, ICU (the major version of the headers built against) and libedit.

string(REGEX MATCH "^[0-9]+" KOVREL_ICU_MAJOR "${ICU_VERSION}")
if(NOT KOVREL_ICU_MAJOR)
  message(FATAL_ERROR "cannot tell the ICU major version from '${ICU_VERSION}'")
endif()

set(KOVREL_PACKAGE_MAINTAINER "Kovrel developers" CACHE STRING
    "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kovrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interpreter of the Kovrel scripting language")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Kovrel is a small dynamically typed scripting language with built-in 2D\n\
drawing: integers, floats, strings, booleans, arrays, dictionaries and\n\
functions, plus rectangles, colours, circles and triangles drawn into one\n\
window. kovrel runs .kv scripts and has an interactive loop. The package\n\
carries the manual page, the language guide and syntax colouring for Vim.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KOVREL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION interpreters)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libsdl2-2.0-0, libsdl2-ttf-2.0-0, libsdl2-image-2.0-0, fonts-dejavu-core, libicu${KOVREL_ICU_MAJOR}, libedit2")

# The file name DEB-DEFAULT gives, for the package test.
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE KOVREL_DEB_ARCH
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT KOVREL_DEB_ARCH)
  set(KOVREL_DEB_ARCH amd64)
endif()
set(KOVREL_DEB_FILE_NAME kovrel_${PROJECT_VERSION}_${KOVREL_DEB_ARCH}.deb)

include(CPack)
