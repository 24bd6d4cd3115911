// The program that a layer's objects are linked into to show that every call
// they make is resolved by the layers below (cmake/layer_checks.cmake).
int main() { return 0; }
