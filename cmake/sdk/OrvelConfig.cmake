# The ORVEL SDK's CMake package. find_package(Orvel) gives a game's project:
#   Orvel::interface    the public headers (<orvel/orvel.h>), nothing else of the engine
#   ORVEL_RUNTIME       the runtime for the project's platform: ORVEL_D3D9.exe when it builds for
#                       Windows (the toolchain file orvel-mingw32.cmake beside this file), else the
#                       native desktop runtime orvel (SDL2, OpenGL) when the SDK has it, else the
#                       native headless runtime orvel_headless (staged beside orvel either way)
#   orvel_add_game(NAME SOURCES source... [PROG_XML file] [ASSETS folder...] [FILES file...]
#                  [STAGE folder])
#       builds the game library NAME as prog.dll (prog.so natively), packs each ASSETS folder into
#       FOLDER.pak (served to the game as res://FOLDER/...) with orvel-pak, and stages a runnable
#       folder (default <build>/stage): the runtime and the DLLs it ships, the library, prog.xml,
#       the paks, the TrueType font the engine completes fonts and draws its console with
#       (global.ttf) and the FILES. The target NAME_run runs the staged game (under Wine when
#       built for Windows) with the words of ORVEL_RUN_ARGUMENTS.
cmake_minimum_required(VERSION 3.20)

get_filename_component(ORVEL_SDK_DIR "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)

if(NOT TARGET Orvel::interface)
  add_library(Orvel::interface INTERFACE IMPORTED)
  set_target_properties(Orvel::interface PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${ORVEL_SDK_DIR}/include")
endif()

# Tools that run on the build machine (packing assets during a Windows build too).
set(ORVEL_HOST_TOOLS "${ORVEL_SDK_DIR}/bin/linux")
set(ORVEL_PAK_TOOL "${ORVEL_HOST_TOOLS}/orvel-pak")
set(ORVEL_GLOBAL_FONT "${ORVEL_SDK_DIR}/share/orvel/global.ttf")
if(WIN32)
  set(ORVEL_RUNTIME "${ORVEL_SDK_DIR}/bin/windows/ORVEL_D3D9.exe")
  set(ORVEL_RUNTIME_FILES "${ORVEL_RUNTIME}" "${ORVEL_SDK_DIR}/bin/windows/pellum.dll")
else()
  # The desktop runtime (a window, OpenGL, sound) where the SDK has it; the headless one is staged
  # beside it for unattended runs without a display.
  set(ORVEL_RUNTIME_FILES "${ORVEL_SDK_DIR}/bin/linux/orvel_headless")
  if(EXISTS "${ORVEL_SDK_DIR}/bin/linux/orvel")
    set(ORVEL_RUNTIME "${ORVEL_SDK_DIR}/bin/linux/orvel")
    list(APPEND ORVEL_RUNTIME_FILES "${ORVEL_RUNTIME}")
  else()
    set(ORVEL_RUNTIME "${ORVEL_SDK_DIR}/bin/linux/orvel_headless")
  endif()
endif()
foreach(file IN LISTS ORVEL_RUNTIME_FILES ITEMS "${ORVEL_PAK_TOOL}")
  if(NOT EXISTS "${file}")
    set(Orvel_FOUND FALSE)
    set(Orvel_NOT_FOUND_MESSAGE "The ORVEL SDK at ${ORVEL_SDK_DIR} lacks ${file}: make it with scripts/make_sdk.sh.")
    return()
  endif()
endforeach()
set(ORVEL_RUN_ARGUMENTS "" CACHE STRING "Words handed to the runtime by the <game>_run targets (for example -frames 600)")

function(orvel_add_game name)
  cmake_parse_arguments(GAME "" "PROG_XML;STAGE" "SOURCES;ASSETS;FILES" ${ARGN})
  if(NOT GAME_SOURCES)
    message(FATAL_ERROR "orvel_add_game(${name}): no SOURCES given")
  endif()
  if(NOT GAME_STAGE)
    set(GAME_STAGE "${CMAKE_BINARY_DIR}/stage")
  endif()

  add_library(${name} SHARED ${GAME_SOURCES})
  target_link_libraries(${name} PRIVATE Orvel::interface)
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME prog C_VISIBILITY_PRESET hidden
                                           CXX_VISIBILITY_PRESET hidden)
  if(WIN32)
    # No MinGW runtime DLLs beside the game.
    target_link_options(${name} PRIVATE -static-libgcc $<$<LINK_LANGUAGE:CXX>:-static-libstdc++>)
  else()
    target_link_libraries(${name} PRIVATE m)
  endif()

  set(staged "")
  foreach(file IN LISTS ORVEL_RUNTIME_FILES GAME_PROG_XML GAME_FILES)
    get_filename_component(source "${file}" ABSOLUTE)
    get_filename_component(file_name "${file}" NAME)
    add_custom_command(OUTPUT "${GAME_STAGE}/${file_name}"
                       COMMAND ${CMAKE_COMMAND} -E copy "${source}" "${GAME_STAGE}/${file_name}"
                       DEPENDS "${source}" VERBATIM)
    list(APPEND staged "${GAME_STAGE}/${file_name}")
  endforeach()
  if(EXISTS "${ORVEL_GLOBAL_FONT}")
    add_custom_command(OUTPUT "${GAME_STAGE}/global.ttf"
                       COMMAND ${CMAKE_COMMAND} -E copy "${ORVEL_GLOBAL_FONT}" "${GAME_STAGE}/global.ttf"
                       DEPENDS "${ORVEL_GLOBAL_FONT}" VERBATIM)
    list(APPEND staged "${GAME_STAGE}/global.ttf")
  endif()
  foreach(folder IN LISTS GAME_ASSETS)
    get_filename_component(source "${folder}" ABSOLUTE)
    get_filename_component(pak_name "${folder}" NAME)
    file(GLOB_RECURSE asset_files CONFIGURE_DEPENDS "${source}/*")
    add_custom_command(OUTPUT "${GAME_STAGE}/${pak_name}.pak"
                       COMMAND ${CMAKE_COMMAND} -E make_directory "${GAME_STAGE}"
                       COMMAND "${ORVEL_PAK_TOOL}" create "${GAME_STAGE}/${pak_name}.pak" "${source}"
                       DEPENDS ${asset_files} VERBATIM
                       COMMENT "Packing ${pak_name}.pak")
    list(APPEND staged "${GAME_STAGE}/${pak_name}.pak")
  endforeach()
  add_custom_target(${name}_stage ALL DEPENDS ${staged})
  add_custom_command(TARGET ${name} POST_BUILD
                     COMMAND ${CMAKE_COMMAND} -E make_directory "${GAME_STAGE}"
                     COMMAND ${CMAKE_COMMAND} -E copy "$<TARGET_FILE:${name}>" "${GAME_STAGE}/"
                     VERBATIM)

  get_filename_component(runtime_name "${ORVEL_RUNTIME}" NAME)
  set(runner "")
  if(WIN32)
    find_program(ORVEL_WINE wine)
    if(ORVEL_WINE)
      set(runner "${ORVEL_WINE}")
    endif()
  endif()
  separate_arguments(run_words UNIX_COMMAND "${ORVEL_RUN_ARGUMENTS}")
  add_custom_target(${name}_run
                    COMMAND ${runner} "./${runtime_name}" ${run_words}
                    WORKING_DIRECTORY "${GAME_STAGE}"
                    DEPENDS ${name} ${name}_stage
                    USES_TERMINAL VERBATIM)
  if(NOT TARGET run)
    add_custom_target(run DEPENDS ${name}_run)
  endif()
endfunction()
