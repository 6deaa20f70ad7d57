#include <cstdio>
int main() { std::puts("dorvane"); return 0; }
