# What `cmake --install` puts into the SDK folder (scripts/make_sdk.sh installs the Windows and the
# native build into one prefix):
#   include/orvel/         the public headers
#   bin/windows/           ORVEL_D3D9.exe, pellum.dll and the tools as Windows programs
#   bin/linux/             the native runtimes (orvel_headless, and orvel where SDL2 and libepoxy
#                          were there to build it) and the tools
#   lib/cmake/Orvel/       the CMake package (find_package(Orvel)) and the games' MinGW toolchain file
#   share/orvel/template/  the game template
#   share/orvel/global.ttf the TrueType font a game ships for missing characters and the console
#   share/doc/orvel/       README and the documentation
install(DIRECTORY include/orvel DESTINATION include)
install(FILES cmake/sdk/OrvelConfig.cmake cmake/sdk/orvel-mingw32.cmake DESTINATION lib/cmake/Orvel)
install(DIRECTORY templates/game/ DESTINATION share/orvel/template)
install(FILES README.md DESTINATION share/doc/orvel)
install(DIRECTORY docs/ DESTINATION share/doc/orvel/docs)
set(ORVEL_SDK_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf CACHE FILEPATH
    "The TrueType font the SDK ships as global.ttf (Debian's fonts-dejavu-core)")
if(EXISTS ${ORVEL_SDK_FONT})
  install(FILES ${ORVEL_SDK_FONT} DESTINATION share/orvel RENAME global.ttf)
endif()

set(orvel_tools orvel-pak orvel-db orvel-shaderc orvel-bms orvel-fontgen)
if(ORVEL_WIN32)
  install(TARGETS ORVEL_D3D9 pellum ${orvel_tools} RUNTIME DESTINATION bin/windows LIBRARY DESTINATION bin/windows)
else()
  install(TARGETS orvel_headless ${orvel_tools} RUNTIME DESTINATION bin/linux)
  if(TARGET orvel)
    install(TARGETS orvel RUNTIME DESTINATION bin/linux)
  endif()
endif()
