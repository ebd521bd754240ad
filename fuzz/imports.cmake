# The import readers: text and table files other tools write (NavDash
# SID/STAR files, comma tables, SquawkBox waypoint files), the waypoint and
# airway sections the fix and route import reads from scenery, the plug-in
# list, the adventure maker's settings files, and the plan import modules.

# The shell's texts (the coordinate reader of the NavDash lines) are
# compiled with coverage and the sanitizers too. (The engine and krvcommon
# are instrumented by the binary readers' group; fuzz/CMakeLists.txt links
# the shared libraries of this build without --no-undefined.)
krv_fuzz_instrument(krvshelltext)

set(krv_imp_support ${CMAKE_SOURCE_DIR}/tests/support)

# NavDash SID/STAR text.
krv_fuzz_target(navdash
  SOURCES navdash_fuzz.cpp
  LIBS krvplan navengine
  SEEDS navdash_seeds.cpp)

# Comma tables of fixes, jet routes and victor airways; SquawkBox waypoint
# files (the SquawkBox export writes the seeds).
krv_fuzz_target(commatable
  SOURCES commatable_fuzz.cpp
  LIBS krvtables navengine
  INCLUDES ${krv_imp_support}
  SEEDS commatable_seeds.cpp)
krv_fuzz_target(squawkbox
  SOURCES squawkbox_fuzz.cpp
  LIBS krvtables navengine
  INCLUDES ${krv_imp_support}
  SEEDS squawkbox_seeds.cpp)
target_link_libraries(fuzz_squawkbox_seeds PRIVATE krvsearch)

# The waypoint and airway sections of scenery files (the fix and route
# import).
krv_fuzz_target(airwayimport
  SOURCES airwayimport_fuzz.cpp
  LIBS krvscanner navengine
  INCLUDES ${krv_imp_support}
  SEEDS airwayimport_seeds.cpp ${krv_imp_support}/scenerygen.cpp)

# PLUGINS.LST: the list's reader is compiled into the target itself, as the
# plug-in library around it brings the plan windows along. krvcommon is
# linked outside LIBS, which would instrument it.
krv_fuzz_target(pluginlist
  SOURCES pluginlist_fuzz.cpp ${CMAKE_SOURCE_DIR}/app/plugins/pluginlist.cpp
  INCLUDES ${CMAKE_SOURCE_DIR}/app/plugins
  SEEDS pluginlist_seeds.cpp ${CMAKE_SOURCE_DIR}/app/plugins/pluginlist.cpp)
target_link_libraries(fuzz_pluginlist PRIVATE krvcommon)
target_link_libraries(fuzz_pluginlist_seeds PRIVATE krvcommon)

# The adventure maker's settings file and write module list. Its readers
# are compiled into the target, with the INI reader (common/profile.cpp) they
# sit on, which the linker then takes from here rather than from krvcommon:
# the adventure library itself holds the maker's window, which clang 14
# cannot compile (lambdas that capture structured bindings).
set(krv_imp_adv ${CMAKE_SOURCE_DIR}/app/adventure)
set(krv_imp_adv_sources ${CMAKE_SOURCE_DIR}/common/profile.cpp ${krv_imp_adv}/advfiles.cpp
    ${krv_imp_adv}/advrecord.cpp ${krv_imp_adv}/advlists.cpp)
krv_fuzz_target(advsettings
  SOURCES advsettings_fuzz.cpp ${krv_imp_adv_sources}
  INCLUDES ${krv_imp_adv}
  SEEDS advsettings_seeds.cpp ${krv_imp_adv_sources})
foreach(t fuzz_advsettings fuzz_advsettings_seeds)
  target_link_libraries(${t} PRIVATE krvshell krvshelltext navengine krvcommon)
endforeach()

# The plan import modules' readers: GPX routes and X-Plane flight plans.
krv_fuzz_instrument(krvmodsupport)
krv_fuzz_target(gpximport
  SOURCES gpximport_fuzz.cpp
  LIBS krvgpxtext
  INCLUDES ${krv_imp_support}
  SEEDS gpximport_seeds.cpp)
krv_fuzz_target(xplaneimport
  SOURCES xplaneimport_fuzz.cpp
  LIBS krvfmstext
  INCLUDES ${krv_imp_support}
  SEEDS xplaneimport_seeds.cpp)
