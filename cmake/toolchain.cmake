# Language, warnings, sanitizers and output folders: what every target has in common.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

# Everything under src/ ends up in one shared library that shows three symbols.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bin")
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bin")
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)  # Programs find the host beside them, wherever bin/ is moved.

add_compile_options(-Wall -Wextra -Wshadow -Wpedantic -Werror -Wno-missing-field-initializers)

# Rate control decides in floating point; fused operations would make streams depend on the build.
add_compile_options(-ffp-contract=off)

if(JVT_SANITIZERS)
  add_compile_options(-fsanitize=${JVT_SANITIZERS} -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${JVT_SANITIZERS})
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
endif()
if(JVT_FUZZ)
  # Tracing comparisons finds magic numbers, which bit-packed data lacks, at thrice the run time.
  add_compile_options(-fsanitize=fuzzer-no-link -fno-sanitize-coverage=trace-cmp)
endif()

find_program(JVT_CCACHE ccache)
if(JVT_CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER "${JVT_CCACHE}")
endif()

find_package(Threads REQUIRED)
