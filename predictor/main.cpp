#include <cstdio>
int main() { std::puts("tollan"); return 0; }
