# The protections distributions give every package, added to the target
# cyclefinder_hardening: position-independent code, canaries, stack-clash
# and the target's control-flow protection, full RELRO, a stack that cannot
# run code, and fortified libc calls where the build type optimises. Each
# flag is added where the compiler or linker accepts it; configure names
# those left out, and the hardening test expects them all regardless.
# _FORTIFY_SOURCE is undefined first, since some compilers (Ubuntu's GCC)
# define it when they optimise. AddressSanitizer checks the same calls its
# own way. The standard library's own checks (_GLIBCXX_ASSERTIONS) are on in
# the Debug build only, where the sanitizer build's tests run them: the
# program's tables are plain arrays, which they do not see, so in a release
# they would guard only its few calls into the library, at one to three
# hundredths more instructions a line (bench/README.md). A check the compiler
# keeps calls into libstdc++, and at -O0 it keeps every one, so the Debug
# build needs the C library alone only while the program calls no checked
# function. The fedora preset builds with Fedora's flags, which turn the
# checks on, as RHEL's and Arch's do, and tests that the program needs the C
# library alone there.
include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)
include(CheckPIESupported)

check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
# The target's control-flow protection, and the mark its objects then carry
# (the program carries it only when every object linked does, the C
# library's start files included, which Debian 12's x86 ones do not).
set(cyclefinder_control_flow "")
set(cyclefinder_control_flow_mark "")
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86|x86)$")
  set(cyclefinder_control_flow -fcf-protection)
  set(cyclefinder_control_flow_mark "x86 feature: IBT, SHSTK")
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  set(cyclefinder_control_flow -mbranch-protection=standard)
  set(cyclefinder_control_flow_mark "AArch64 feature: BTI, PAC")
endif()
foreach(flag -fstack-protector-strong -fstack-clash-protection ${cyclefinder_control_flow})
  string(MAKE_C_IDENTIFIER "CXX_ACCEPTS${flag}" accepted)
  check_cxx_compiler_flag(${flag} ${accepted})
  if(${accepted})
    target_compile_options(cyclefinder_hardening INTERFACE ${flag})
  else()
    message(STATUS "Hardening: the compiler rejects ${flag}, left out")
  endif()
endforeach()
foreach(keyword relro now noexecstack)
  check_linker_flag(CXX LINKER:-z,${keyword} LINKER_ACCEPTS_Z_${keyword})
  if(LINKER_ACCEPTS_Z_${keyword})
    target_link_options(cyclefinder_hardening INTERFACE LINKER:-z,${keyword})
  else()
    message(STATUS "Hardening: the linker rejects -z ${keyword}, left out")
  endif()
endforeach()
if(NOT CYCLEFINDER_SANITIZE)
  target_compile_options(cyclefinder_hardening INTERFACE
    "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=3>")
endif()
target_compile_definitions(cyclefinder_hardening INTERFACE $<$<CONFIG:Debug>:_GLIBCXX_ASSERTIONS>)
