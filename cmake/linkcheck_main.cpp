// The empty program each module is linked into whole: the link succeeds only
// when everything the module refers to lies in the modules it depends on.
int main() {
    return 0;
}
