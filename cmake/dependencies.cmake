find_package(Threads REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
find_package(CLI11 REQUIRED)

find_package(PkgConfig REQUIRED)
pkg_check_modules(fdk_aac REQUIRED IMPORTED_TARGET fdk-aac)
pkg_check_modules(openh264 REQUIRED IMPORTED_TARGET openh264)
find_library(YUV_LIBRARY yuv REQUIRED)
