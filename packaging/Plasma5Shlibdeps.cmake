# SPDX-License-Identifier: GPL-3.0-or-later
# Run by cpack once the package's files are staged (CPACK_PRE_BUILD_SCRIPTS), with the Plasma 5
# widget in the package: the package's library dependencies from dpkg-shlibdeps over its ELF
# files except the widget's QML plugin. The plugin links Qt 5 and is only ever loaded by
# plasmashell, which brings Qt 5 with it; left in, its libraries would become dependencies of
# the whole package and put Qt 5 on every machine, Plasma or not.
set(staged "${CPACK_TEMPORARY_DIRECTORY}")
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${staged}" "${staged}/*")
set(objects)
foreach(file IN LISTS files)
    string(FIND "${file}" "${CPACK_TARNWICK_SHLIBDEPS_EXCLUDE}/" at)
    if(IS_SYMLINK "${staged}/${file}" OR at EQUAL 0)
        continue()
    endif()
    file(READ "${staged}/${file}" magic LIMIT 4 HEX)
    if(magic STREQUAL "7f454c46")
        list(APPEND objects "${file}")
    endif()
endforeach()
if(NOT objects)
    message(FATAL_ERROR "Plasma5Shlibdeps: no ELF files staged in ${staged}")
endif()
# dpkg-shlibdeps looks for the package's control file in debian/.
file(MAKE_DIRECTORY "${staged}/debian")
file(TOUCH "${staged}/debian/control")
execute_process(COMMAND dpkg-shlibdeps --ignore-missing-info -O ${objects}
    WORKING_DIRECTORY "${staged}"
    OUTPUT_VARIABLE shlibdeps OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_VARIABLE errors
    RESULT_VARIABLE result)
file(REMOVE_RECURSE "${staged}/debian")
if(NOT result EQUAL 0)
    message(FATAL_ERROR "dpkg-shlibdeps ${objects}: ${errors}")
endif()
string(REGEX REPLACE "^.*shlibs:Depends=" "" shlibdeps "${shlibdeps}")
string(REGEX REPLACE "\n.*$" "" shlibdeps "${shlibdeps}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${shlibdeps}, ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
