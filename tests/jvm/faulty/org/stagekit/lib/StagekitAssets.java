package org.stagekit.lib;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.concurrent.atomic.AtomicInteger;

/**
 * A host asset reader with faults: it reads the folder named by stagekit.assets, but read()
 * throws for one picture of the level screen (which the library decodes ahead on its own
 * threads) and exists() throws for one sound. It counts its throws.
 */
public final class StagekitAssets {
    public static final String THROWING_READ = "cloud.png", THROWING_CHECK = "particle 1.mp3";
    private static final AtomicInteger readThrows = new AtomicInteger(), checkThrows = new AtomicInteger();

    private StagekitAssets() {}

    private static Path folder() { return Paths.get(System.getProperty("stagekit.assets", "")); }

    public static boolean ready() { return true; }

    public static byte[] read(String name) throws IOException {
        if (name.equals(THROWING_READ)) {
            readThrows.incrementAndGet();
            throw new IOException("the package is being replaced");
        }
        Path p = folder().resolve(name);
        return Files.isRegularFile(p) ? Files.readAllBytes(p) : null;
    }

    public static boolean exists(String name) {
        if (name.equals(THROWING_CHECK)) {
            checkThrows.incrementAndGet();
            throw new IllegalStateException("asset manager closed");
        }
        return Files.isRegularFile(folder().resolve(name));
    }

    public static int readThrows() { return readThrows.get(); }
    public static int checkThrows() { return checkThrows.get(); }
    public static int readCount() { return 0; }
}
