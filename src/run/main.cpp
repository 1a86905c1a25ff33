// The kalotra program: binds the channels to files and runs the phases.
int main() { return 0; }
