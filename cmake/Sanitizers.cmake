# The sanitizer build (make sanitize): AddressSanitizer, with its leak checker, and
# UndefinedBehaviorSanitizer on every target. Every report stops the program, so that it fails
# its test.

option(VEXOLITH_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer (gcc; see make sanitize)" OFF)
# oneTBB's allocator takes its memory in large pieces of its own, inside which the sanitizer sees
# no block; this puts the concurrent containers on the standard allocator.
option(VEXOLITH_STD_ALLOCATOR "Concurrent containers on the standard allocator instead of oneTBB's" ${VEXOLITH_SANITIZE})

if(VEXOLITH_STD_ALLOCATOR)
  add_compile_definitions(VLT_STD_ALLOCATOR)
  # With the allocator inlined, gcc follows oneTBB's hash containers into the branch that frees an
  # entry for a freshly made list head, which never runs for one, and warns about it everywhere.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-array-bounds)
  endif()
endif()

if(NOT VEXOLITH_SANITIZE)
  return()
endif()
if(VEXOLITH_FUZZ)
  message(FATAL_ERROR "VEXOLITH_SANITIZE and VEXOLITH_FUZZ are separate builds")
endif()
# gcc links the shared runtime into every library, which keeps their link check (-z defs).
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  message(FATAL_ERROR "The sanitizer build needs gcc (CMAKE_CXX_COMPILER=g++)")
endif()

add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)

# The runtime options of every test and of whatever it starts; the caller's own come last, and so
# win. ctest reads this before any test folder, and so before the test lists are made.
# gcc 12's leak checker, watching __tls_get_addr, takes a dynamic TLS block that starts 16 bytes into
# a page for one of an old glibc and reads its start and size from the 16 bytes before it. Under
# AddressSanitizer those are a heap block's header, and the checker's tracer crashes at exit scanning
# the made-up range (now and then, mostly beside the GL driver's threads). Unwatched, the blocks are
# still scanned: they are heap blocks that the thread's own TLS vector points to.
set(VLT_LSAN_SUPPRESSIONS "${CMAKE_SOURCE_DIR}/tests/lsan-suppressions.txt")
string(CONFIGURE [=[
set(ENV{ASAN_OPTIONS} "detect_leaks=1:intercept_tls_get_addr=0:$ENV{ASAN_OPTIONS}")
set(ENV{UBSAN_OPTIONS} "print_stacktrace=1:halt_on_error=1:$ENV{UBSAN_OPTIONS}")
set(ENV{LSAN_OPTIONS} "suppressions=@VLT_LSAN_SUPPRESSIONS@:print_suppressions=0:$ENV{LSAN_OPTIONS}")
]=] _env @ONLY)
file(WRITE "${CMAKE_BINARY_DIR}/SanitizerEnvironment.cmake" "${_env}")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${CMAKE_BINARY_DIR}/SanitizerEnvironment.cmake")
