# The packed assets, as a phone's package holds them (scripts/pack): <build>/game.zip, target
# sk_game_zip. The benchmarks time a cold start from it; the JVM tests read it through the host.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_FOUND)
  file(GLOB_RECURSE sk_resource_files CONFIGURE_DEPENDS "${SK_RESOURCES_DIR}/*")
  set(SK_GAME_ZIP "${CMAKE_BINARY_DIR}/game.zip")
  add_custom_command(OUTPUT "${SK_GAME_ZIP}"
    COMMAND "${Python3_EXECUTABLE}" "${CMAKE_SOURCE_DIR}/scripts/pack" "${SK_GAME_ZIP}"
    DEPENDS "${CMAKE_SOURCE_DIR}/scripts/pack" ${sk_resource_files}
    COMMENT "Packing the assets into game.zip")
  add_custom_target(sk_game_zip DEPENDS "${SK_GAME_ZIP}")
endif()
