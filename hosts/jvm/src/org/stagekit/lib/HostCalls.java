package org.stagekit.lib;

import java.util.ArrayList;
import java.util.List;

/**
 * The record of every request the native library made of this host, in arrival order, one line
 * each: "class.method(arg,arg)" with the class as its JNI path and strings quoted. The host
 * classes below write it; a test host reads it.
 */
public final class HostCalls {
    private static final List<String> calls = new ArrayList<>();

    private HostCalls() {}

    public static synchronized void record(String classPath, String method, Object... args) {
        StringBuilder b = new StringBuilder(classPath).append('.').append(method).append('(');
        for (int i = 0; i < args.length; i++) {
            if (i > 0) b.append(',');
            Object a = args[i];
            if (a instanceof String) b.append('"').append(a).append('"');
            else b.append(a);
        }
        calls.add(b.append(')').toString());
    }

    public static synchronized List<String> snapshot() {
        return new ArrayList<>(calls);
    }

    public static synchronized void clear() {
        calls.clear();
    }
}
