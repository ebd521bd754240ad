# The readers of the program's binary files: the navaid cache, plan files,
# procedure files, aircraft files and the simulator's flight tracks.

# The engine's readers are fuzzed in its static twin; its objects are
# compiled with coverage and the sanitizers.
krv_fuzz_instrument(navengine_obj)

# Cache files ("the navaid database"), read by CacheReadFromFile.
krv_fuzz_target(cachefile
  SOURCES cachefile_fuzz.cpp
  LIBS navengine_static
  SEEDS cachefile_seeds.cpp)

# Plan files: the program's enciphered and compressed format (DecodePlanFile,
# planlz::Decompress) and the engine's two plain layouts (plan::decodePlain,
# plan::decodeFileList). The plan file sources are compiled here, without the
# aircraft library, so the target needs neither widgets nor the module host.
find_package(PkgConfig REQUIRED)
pkg_check_modules(KRV_FUZZ_NETTLE REQUIRED IMPORTED_TARGET nettle)
find_package(ZLIB REQUIRED)
set(krv_fuzz_plan_sources
  ${CMAKE_SOURCE_DIR}/app/plan/planfile.cpp
  ${CMAKE_SOURCE_DIR}/app/plan/planlz.cpp
  ${CMAKE_SOURCE_DIR}/app/plan/plancipher.cpp
  ${CMAKE_SOURCE_DIR}/app/plan/planaircraftnone.cpp)
krv_fuzz_target(planfile
  SOURCES planfile_fuzz.cpp ${krv_fuzz_plan_sources}
  LIBS navengine_static krvcommon PkgConfig::KRV_FUZZ_NETTLE ZLIB::ZLIB
  INCLUDES ${CMAKE_SOURCE_DIR}/app/plan ${CMAKE_SOURCE_DIR}/craftdlg/include
  SEEDS planfile_seeds.cpp ${krv_fuzz_plan_sources})

# Procedure files (".SID", ".STA"), current and old layout, through
# InsertSidStar.
krv_fuzz_target(procedures
  SOURCES procedures_fuzz.cpp
  LIBS navengine_static
  SEEDS procedures_seeds.cpp)

# Aircraft files ("AIRCRAFT.KVN", both versions) and FltPln 4.0 ".FPA" files.
krv_fuzz_target(aircraftfile
  SOURCES aircraftfile_fuzz.cpp
  LIBS krvaircraftfile krvcommon
  INCLUDES ${CMAKE_SOURCE_DIR}/tests/craftdlg
  SEEDS aircraftfile_seeds.cpp)

# The simulator's flight track files (FLTREC), through ReadFlightTrack.
set(krv_fuzz_track_sources
  ${CMAKE_SOURCE_DIR}/app/map/flighttrack.cpp
  ${CMAKE_SOURCE_DIR}/app/simlink/fsvalues.cpp)
krv_fuzz_target(flighttrack
  SOURCES flighttrack_fuzz.cpp ${krv_fuzz_track_sources}
  INCLUDES ${CMAKE_SOURCE_DIR}/app/map ${CMAKE_SOURCE_DIR}/app
  SEEDS flighttrack_seeds.cpp ${krv_fuzz_track_sources})
