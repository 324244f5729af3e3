set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

# Records are filled with designated initialisers, which leave the other fields zero on purpose.
add_compile_options(-Wall -Wextra -Wshadow -Wno-missing-field-initializers)
add_compile_definitions(_FILE_OFFSET_BITS=64 TARNEL_VERSION="${PROJECT_VERSION}")

if(TARNEL_SANITIZE)
  add_compile_options(-Og -g1 -fno-omit-frame-pointer -fsanitize=${TARNEL_SANITIZE}
                      -fno-sanitize-recover=all)
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
  add_link_options(-fsanitize=${TARNEL_SANITIZE})
endif()

# The leak check of this toolchain's address sanitizer follows the dynamic TLS of threads, and
# misreads it once a thread has used a thread_local of a module loaded with dlopen: it then
# crashes at the program's exit. Without that, the check cannot miss a leak, only report one too
# many, so the tests run without it. A pointer kept into a call's stack frame after it returned is
# caught too.
set(TARNEL_TEST_ENVIRONMENT "")
if(TARNEL_SANITIZE MATCHES address)
  set(TARNEL_TEST_ENVIRONMENT
      ASAN_OPTIONS=intercept_tls_get_addr=0:detect_stack_use_after_return=1)
endif()
