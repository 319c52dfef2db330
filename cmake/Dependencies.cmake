# What the build takes from the system, and a configure that lacks it stops with a message that
# names the Debian package bringing it (tools/packages.txt lists them all, by purpose, and
# tools/install-packages.sh installs them).

# palindreto_missing(WHAT PACKAGE): stops the configure: WHAT is not there, PACKAGE brings it.
function(palindreto_missing what package)
  message(FATAL_ERROR "${what} was not found: it comes with the Debian package ${package}. "
                      "Install it with: sudo apt-get install ${package} "
                      "(tools/install-packages.sh PURPOSE installs every package of a purpose "
                      "of tools/packages.txt; play.sh and test.sh do so themselves)")
endfunction()

# palindreto_find_package(NAME PACKAGE [find_package arguments...]): find_package(NAME ...), quiet,
# and the configure stops naming PACKAGE when NAME is not found.
macro(palindreto_find_package name package)
  find_package(${name} ${ARGN} QUIET)
  if(NOT ${name}_FOUND)
    palindreto_missing(${name} ${package})
  endif()
endmacro()

# palindreto_find_pkg_config(PREFIX MODULE PACKAGE): the pkg-config module MODULE as the imported
# target PkgConfig::PREFIX; the configure stops naming PACKAGE without it (or pkg-config without
# pkg-config).
macro(palindreto_find_pkg_config prefix module package)
  palindreto_find_package(PkgConfig pkg-config)
  pkg_check_modules(${prefix} QUIET IMPORTED_TARGET ${module})
  if(NOT ${prefix}_FOUND)
    palindreto_missing("${module} (pkg-config module)" ${package})
  endif()
endmacro()
