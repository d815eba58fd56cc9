# The protections distributions give every package: position-independent
# code, canaries, stack-clash and control-flow protection, full RELRO, a
# stack that cannot run code, and fortified libc calls. Each one is added
# only where this compiler and linker accept it and where the flags given
# (CMAKE_CXX_FLAGS, CMAKE_EXE_LINKER_FLAGS and the build type's own, which a
# packager fills, CPPFLAGS folded in) say nothing of it: a distribution's
# choice stands, one that turns a protection off included, and nothing given
# is undone. With CYCLEFINDER_HARDENING off, hardening is left to the flags
# given and the toolchain's defaults.
#
# Fortified calls need optimisation (glibc warns without it), and
# AddressSanitizer checks the same calls its own way. The standard library's
# own checks are on in the Debug build only: the program indexes no library
# container, and with them GCC 12 stops inlining std::to_chars into the
# printing loops, 30 instructions more per output line (bench/README.md).
#
# Sets cyclefinder_hardening_expected: the options that tell
# tests/hardening_test.py what the built program must carry.
option(CYCLEFINDER_HARDENING
       "Add the protections that the flags given leave open (OFF: the distribution's flags alone)" ON)

include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)
include(CMakePushCheckState)
include(CheckLinkerFlag)
include(CheckPIESupported)

add_library(cyclefinder_hardening INTERFACE)
target_compile_definitions(cyclefinder_hardening INTERFACE $<$<CONFIG:Debug>:_GLIBCXX_ASSERTIONS>)

# Sets `out` to the last option in `flags` that matches `regex`, or to "".
function(cyclefinder_last_option out regex flags)
  string(REGEX MATCHALL "${regex}" found "${flags}")
  set(last "")
  if(found)
    list(GET found -1 last)
  endif()
  string(STRIP "${last}" last)
  set(${out} "${last}" PARENT_SCOPE)
endfunction()

# dpkg-buildflags leaves out the flags of a feature that the packager turns
# off in DEB_BUILD_MAINT_OPTIONS (hardening=-fortify), which the flags alone
# cannot tell from no flags at all: such a feature is left to them.
set(dpkg_features fortify stackprotector stackclash branch relro bindnow pie)
foreach(feature IN LISTS dpkg_features)
  set(dpkg_off_${feature} OFF)
endforeach()
if("$ENV{DEB_BUILD_MAINT_OPTIONS}" MATCHES "(^|[ \t])hardening=([^ \t]*)")
  string(REPLACE "," ";" dpkg_items "${CMAKE_MATCH_2}")
  foreach(item IN LISTS dpkg_items)
    if(NOT item MATCHES "^([-+])(.+)$")
      continue()
    endif()
    set(sign "${CMAKE_MATCH_1}")
    set(feature "${CMAKE_MATCH_2}")
    set(off OFF)
    if(sign STREQUAL "-")
      set(off ON)
    endif()
    if(feature STREQUAL "all")
      foreach(each IN LISTS dpkg_features)
        set(dpkg_off_${each} ${off})
      endforeach()
    elseif(feature IN_LIST dpkg_features)
      set(dpkg_off_${feature} ${off})
    endif()
  endforeach()
endif()

# What the compiler and linker accept, whatever the build type.
# The control-flow protection is the target's own: x86's CET (IBT and
# SHSTK) or aarch64's BTI and PAC; clang takes the other's flag with a
# mere warning.
set(control_flow_flag "")
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86|x86)$")
  set(control_flow_flag -fcf-protection)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
  set(control_flow_flag -mbranch-protection=standard)
endif()
foreach(flag -fstack-protector-strong -fstack-clash-protection ${control_flow_flag})
  string(MAKE_C_IDENTIFIER "CXX_ACCEPTS${flag}" accepted)
  check_cxx_compiler_flag(${flag} ${accepted})
endforeach()
foreach(keyword relro now noexecstack)
  check_linker_flag(CXX LINKER:-z,${keyword} LINKER_ACCEPTS_Z_${keyword})
endforeach()
# Some compilers (Ubuntu's GCC) define _FORTIFY_SOURCE themselves when they
# optimise; a second definition would be a warning.
cmake_push_check_state()
set(CMAKE_REQUIRED_FLAGS -O2)
check_cxx_source_compiles("#ifdef _FORTIFY_SOURCE
#error defined
#endif
int main() { return 0; }" CXX_LEAVES_FORTIFY_UNDEFINED)
cmake_pop_check_state()

# The flags given for every build type, for what the whole directory decides.
set(all_given " ${CMAKE_CXX_FLAGS} ${CMAKE_EXE_LINKER_FLAGS} ")
if(CMAKE_CONFIGURATION_TYPES)
  set(build_types ${CMAKE_CONFIGURATION_TYPES})
else()
  set(build_types "${CMAKE_BUILD_TYPE}")
endif()
foreach(type IN LISTS build_types)
  string(TOUPPER "${type}" upper)
  string(APPEND all_given " ${CMAKE_CXX_FLAGS_${upper}} ${CMAKE_EXE_LINKER_FLAGS_${upper}} ")
endforeach()

# Position-independent code is a property of the targets, the same in every
# build type: left to the packager where any flag given speaks of it
# (-fPIE, -fno-pie, -no-pie, or a GCC specs file of dpkg's that turns PIE off).
set(cyclefinder_pie OFF)
if(CYCLEFINDER_HARDENING AND NOT dpkg_off_pie AND NOT all_given MATCHES "[ ,]-f(no-)?(pie|PIE|pic|PIC)[ ,]|[ ,]-(no-)?pie[ ,]|no-pie")
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  set(cyclefinder_pie ON)
endif()

set(cyclefinder_hardening_expected "")
foreach(type IN LISTS build_types)
  string(TOUPPER "${type}" upper)
  # Compiler options reach the link line too, so the linker's are looked
  # for in both.
  set(given " ${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${upper}} ")
  set(given_link "${given} ${CMAKE_EXE_LINKER_FLAGS} ${CMAKE_EXE_LINKER_FLAGS_${upper}} ")
  set(compile "")
  set(link "")
  set(expected "")
  if(NOT cyclefinder_pie AND NOT given_link MATCHES "[ ,]-pie[ ,]")
    list(APPEND expected --without=pie)
  endif()

  cyclefinder_last_option(level " -O[^ ]*" "${given}")
  set(optimised OFF)
  if(level AND NOT level STREQUAL "-O0")
    set(optimised ON)
  endif()

  # A definition or undefinition given (-D_FORTIFY_SOURCE=2, or
  # -Wp,-U_FORTIFY_SOURCE,-D_FORTIFY_SOURCE=3) is the packager's level.
  cyclefinder_last_option(fortify "-[DU] *_FORTIFY_SOURCE(=[^ ,]*)?" "${given}")
  set(fortified OFF)
  if(fortify)
    if(fortify MATCHES "^-D" AND NOT fortify MATCHES "=0$")
      set(fortified ${optimised})
    endif()
  elseif(NOT CXX_LEAVES_FORTIFY_UNDEFINED)
    set(fortified ${optimised})
  elseif(CYCLEFINDER_HARDENING AND NOT dpkg_off_fortify AND optimised AND NOT CYCLEFINDER_SANITIZE)
    list(APPEND compile -D_FORTIFY_SOURCE=3)
    set(fortified ON)
  endif()
  # Only GCC's build keeps a fortified call to check; clang proves this
  # program's calls safe when it compiles them.
  if(fortified AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND expected --fortified)
  endif()

  cyclefinder_last_option(protector "-f(no-)?stack-protector[-a-z]*" "${given}")
  if(protector)
    if(NOT protector MATCHES "-(strong|all)$")
      list(APPEND expected --without=canaries)
    endif()
  elseif(CYCLEFINDER_HARDENING AND NOT dpkg_off_stackprotector AND CXX_ACCEPTS_fstack_protector_strong)
    list(APPEND compile -fstack-protector-strong)
  else()
    list(APPEND expected --without=canaries)
  endif()

  if(CYCLEFINDER_HARDENING AND NOT dpkg_off_stackclash AND CXX_ACCEPTS_fstack_clash_protection
     AND NOT given MATCHES "-f(no-)?stack-clash-protection")
    list(APPEND compile -fstack-clash-protection)
  endif()

  set(control_flow "")
  if(control_flow_flag AND CYCLEFINDER_HARDENING AND NOT dpkg_off_branch
     AND NOT given MATCHES "-fcf-protection|-mbranch-protection")
    string(MAKE_C_IDENTIFIER "CXX_ACCEPTS${control_flow_flag}" accepted)
    if(${accepted})
      set(control_flow ${control_flow_flag})
      list(APPEND compile ${control_flow})
    endif()
  endif()

  # Each keyword, the one that turns it off, the name the hardening test
  # knows it by and dpkg's feature.
  foreach(pair relro:norelro:relro:relro now:lazy:bind-now:bindnow noexecstack:execstack:noexecstack:)
    string(REPLACE ":" ";" pair "${pair}")
    list(GET pair 0 on)
    list(GET pair 1 off)
    list(GET pair 2 name)
    list(GET pair 3 feature)
    set(dpkg_off OFF)
    if(feature)
      set(dpkg_off ${dpkg_off_${feature}})
    endif()
    cyclefinder_last_option(keyword "-z[, ]*(${on}|${off})([ ,]|$)" "${given_link}")
    if(keyword)
      if(NOT keyword MATCHES "^-z[, ]*${on}[ ,]*$")
        list(APPEND expected --without=${name})
      endif()
    elseif(CYCLEFINDER_HARDENING AND NOT dpkg_off AND LINKER_ACCEPTS_Z_${on})
      list(APPEND link LINKER:-z,${on})
    else()
      list(APPEND expected --without=${name})
    endif()
  endforeach()

  # The mark of the control-flow protection (readelf -n) reaches the program
  # only when every object linked carries it, the C runtime's start files
  # among them (Debian 12's do not): the program must carry what a program of
  # one empty main() built the same way carries.
  set(marked_empty "${PROJECT_BINARY_DIR}/CMakeFiles/cyclefinder_marked_${upper}")
  file(WRITE ${marked_empty}.cpp "int main() { return 0; }\n")
  set(try_compile_flags ${CMAKE_CXX_FLAGS_${upper}} ${control_flow})
  set(try_link_flags ${CMAKE_EXE_LINKER_FLAGS_${upper}})
  if(cyclefinder_pie)
    list(APPEND try_compile_flags -fPIE)
    list(APPEND try_link_flags -pie)
  endif()
  separate_arguments(try_compile_flags)
  separate_arguments(try_link_flags)
  try_compile(linked ${marked_empty}.dir ${marked_empty}.cpp
              COMPILE_DEFINITIONS ${try_compile_flags}
              LINK_OPTIONS ${try_link_flags}
              COPY_FILE ${marked_empty})
  if(linked AND CMAKE_READELF)
    execute_process(COMMAND ${CMAKE_READELF} --wide --notes ${marked_empty}
                    OUTPUT_VARIABLE notes ERROR_QUIET)
    string(REGEX MATCHALL "[A-Za-z0-9]+ feature: [A-Z0-9_]+(, [A-Z0-9_]+)*" marks "${notes}")
    foreach(mark IN LISTS marks)
      string(STRIP "${mark}" mark)
      list(APPEND expected "--property=${mark}")
    endforeach()
  endif()

  string(JOIN " " added ${compile} ${link})
  message(STATUS "Hardening added for build type '${type}': ${added}")
  if(CMAKE_CONFIGURATION_TYPES)
    list(TRANSFORM compile REPLACE "^(.+)$" "$<$<CONFIG:${type}>:\\1>")
    list(TRANSFORM link REPLACE "^(.+)$" "$<$<CONFIG:${type}>:\\1>")
    list(TRANSFORM expected REPLACE "^(.+)$" "$<$<CONFIG:${type}>:\\1>")
  endif()
  target_compile_options(cyclefinder_hardening INTERFACE ${compile})
  target_link_options(cyclefinder_hardening INTERFACE ${link})
  list(APPEND cyclefinder_hardening_expected ${expected})
endforeach()
