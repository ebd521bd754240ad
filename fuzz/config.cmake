# Readers of configuration and map data: the FS98 scenery library (VIS and
# BSTINFO files), INI text and scenery.cfg, the settings file, the colour
# combinations table and the coastline files.
#
# The readers of common/ that a target fuzzes are compiled into the target
# (their copies in krvcommon are then not linked), and the rest of
# krvcommon, like the map library, comes through interface libraries, which
# krv_fuzz_target links as they are (krvcommon itself is instrumented by the
# binary readers' group).
find_package(Qt6 REQUIRED COMPONENTS Gui)
set(krvfuzz_src ${CMAKE_SOURCE_DIR})

add_library(krvfuzz_common INTERFACE)
target_link_libraries(krvfuzz_common INTERFACE krvcommon)

# VIS files (both lists) and BSTINFO titles; the first input byte picks which.
krv_fuzz_target(visfile
  SOURCES visfile_fuzz.cpp ${krvfuzz_src}/common/winpath.cpp ${krvfuzz_src}/tests/support/scenerygen.cpp
  LIBS krvscanner navengine
  INCLUDES ${krvfuzz_src}/tests/support
  SEEDS visfile_seeds.cpp ${krvfuzz_src}/tests/support/scenerygen.cpp)

# INI text through every reading entry point of krv::Profile, one edit, and
# the scenery.cfg reader built on it.
krv_fuzz_target(profile
  SOURCES profile_fuzz.cpp ${krvfuzz_src}/common/profile.cpp ${krvfuzz_src}/common/winpath.cpp
  LIBS krvscanner navengine
  SEEDS profile_seeds.cpp ${krvfuzz_src}/tests/support/scenerygen.cpp)

# The settings file "registry.reg": the store, the settings table's values and
# the colour set "Colors", the text format's round trip, Wine's registry files.
krv_fuzz_target(settings
  SOURCES settings_fuzz.cpp ${krvfuzz_src}/common/settings.cpp ${krvfuzz_src}/common/winpath.cpp
          ${krvfuzz_src}/app/map/colorset.cpp
  LIBS krvshelltext krvfuzz_common Qt6::Gui
  INCLUDES ${krvfuzz_src}/app/map
  SEEDS settings_seeds.cpp ${krvfuzz_src}/app/map/colorset.cpp)

# "Colors.Dbf": the dBase table and the colour combinations kept in it.
krv_fuzz_target(colortable
  SOURCES colortable_fuzz.cpp ${krvfuzz_src}/common/dbftable.cpp ${krvfuzz_src}/common/winpath.cpp
          ${krvfuzz_src}/app/map/colortable.cpp ${krvfuzz_src}/app/map/colorset.cpp
  LIBS krvfuzz_common Qt6::Gui
  INCLUDES ${krvfuzz_src}/app/map
  SEEDS colortable_seeds.cpp ${krvfuzz_src}/app/map/colortable.cpp ${krvfuzz_src}/app/map/colorset.cpp)

# Coastline "*.map" files: loading and drawing (flat and round views). The
# reader and the layer are compiled into the target. The view, the label
# placer, the culling index (parts of the scene) and the pen colour helpers of
# the paint come from a small library of their own, compiled one function per
# section: the target is linked with --gc-sections, so the rest of the paint
# (every other layer, and with them most of the program) is left out.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
add_library(krvfuzz_mapcore STATIC
  ${krvfuzz_src}/app/map/mapview.cpp ${krvfuzz_src}/app/map/maplabels.cpp
  ${krvfuzz_src}/app/map/navcull.cpp ${krvfuzz_src}/app/map/mappaint.cpp)
target_compile_options(krvfuzz_mapcore PRIVATE -ffunction-sections -fdata-sections)
target_include_directories(krvfuzz_mapcore PUBLIC ${krvfuzz_src}/app/map ${krvfuzz_src}/app)
target_link_libraries(krvfuzz_mapcore PUBLIC krvshell krvshelltext navengine krvcommon Qt6::Widgets)
add_library(krvfuzz_mapbase INTERFACE)
target_link_libraries(krvfuzz_mapbase INTERFACE krvfuzz_mapcore)
krv_fuzz_target(coastline
  SOURCES coastline_fuzz.cpp ${krvfuzz_src}/app/map/mapoutline.cpp ${krvfuzz_src}/app/map/layermaps.cpp
  LIBS krvfuzz_mapbase
  INCLUDES ${krvfuzz_src}/data
  SEEDS coastline_seeds.cpp ${krvfuzz_src}/data/worldmap.cpp)
target_link_options(fuzz_coastline PRIVATE -Wl,--gc-sections)
# The seeds take the map maker's encoder alone, without its topology reader
# (data/json.h does not compile with clang 14), the same way.
target_compile_options(fuzz_coastline_seeds PRIVATE -ffunction-sections)
target_link_options(fuzz_coastline_seeds PRIVATE -Wl,--gc-sections)
