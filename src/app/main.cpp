#include <cstdio>

int main() {
  std::fprintf(stderr, "jade: the play screen is not built yet; run the tests with ./test.sh\n");
  return 1;
}
