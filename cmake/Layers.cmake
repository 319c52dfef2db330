# The program's layers as the build sees them. Each library gets an include folder of its own
# that holds only the source folders it may include, as links into the source tree: an include
# of a folder above it (the core of the game's screens, the game of a frontend) does not compile.

# palindreto_layer_includes(TARGET FOLDER...): FOLDERs are source folders such as "core" or
# "frontends/sdl"; TARGET includes them as "core/Model.h", "frontends/sdl/KeyMap.h".
function(palindreto_layer_includes target)
  set(root ${PROJECT_BINARY_DIR}/layers/${target})
  foreach(folder IN LISTS ARGN)
    set(link ${root}/${folder})
    if(NOT EXISTS ${link})
      get_filename_component(parent ${link} DIRECTORY)
      file(MAKE_DIRECTORY ${parent})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${link} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} PRIVATE ${root})
endfunction()

# The compile options of every target of the program: warnings, and the single-precision model
# rounded in the order written (no contraction into fused multiply-adds, no fast-math, ever).
add_library(palindreto_options INTERFACE)
target_compile_features(palindreto_options INTERFACE cxx_std_20)
target_compile_options(palindreto_options INTERFACE -Wall -Wextra -Wpedantic -ffp-contract=off -fno-fast-math)
if(PALINDRETO_WERROR)
  target_compile_options(palindreto_options INTERFACE -Werror)
endif()

# palindreto_library(NAME SOURCES... LAYERS folder... LINKS target...)
function(palindreto_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LAYERS;LINKS")
  add_library(${name} STATIC ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE palindreto_options ${arg_LINKS})
  palindreto_layer_includes(${name} ${arg_LAYERS})
endfunction()
