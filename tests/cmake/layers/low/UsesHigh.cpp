// Declared by hand, so that only the symbol gives the use away.
int highValue();

int lowUsingAHigherFunction() {
    return highValue();
}
