package org.stagekit.lib;

import java.io.IOException;
import java.io.InputStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.zip.ZipEntry;
import java.util.zip.ZipFile;

/**
 * The host's asset reader: the library asks for an asset by name and gets its bytes, as a phone's
 * AssetManager gives them out of the package (there: {@code context.getAssets().open(name)} read
 * to the end). Called from the library's engine thread and from its picture-decoding threads at
 * once, so everything here is safe from any thread.
 *
 * <p>Here, on any JVM, the assets are where the system property {@code stagekit.assets} says: a
 * folder, or a zip with every asset under {@code assets/} (as scripts/pack writes it and as an
 * APK holds them). Without the property the host has no assets of its own ({@link #ready} is
 * false) and the library keeps reading its own folder. A zip that cannot be opened gives one
 * line on stderr and no assets at all, as a damaged package would.
 */
public final class StagekitAssets {
    private static final String PREFIX = "assets/";
    private static final AtomicInteger reads = new AtomicInteger();
    private static Path folder;
    private static ZipFile zip;
    private static boolean opened, configured;

    private StagekitAssets() {}

    /** True when this host has assets to give. */
    public static boolean ready() {
        open();
        return configured;
    }

    /** The whole asset, or null when there is none by that name. */
    public static byte[] read(String name) throws IOException {
        open();
        reads.incrementAndGet();
        if (zip != null) {
            ZipEntry e = zip.getEntry(PREFIX + name);
            if (e == null || e.isDirectory()) return null;
            try (InputStream in = zip.getInputStream(e)) {
                return in.readAllBytes();
            }
        }
        if (folder != null) {
            Path p = folder.resolve(name);
            return Files.isRegularFile(p) ? Files.readAllBytes(p) : null;
        }
        return null;
    }

    public static boolean exists(String name) {
        open();
        if (zip != null) {
            ZipEntry e = zip.getEntry(PREFIX + name);
            return e != null && !e.isDirectory();
        }
        return folder != null && Files.isRegularFile(folder.resolve(name));
    }

    /** How many reads the library asked for (for tests). */
    public static int readCount() { return reads.get(); }

    private static synchronized void open() {
        if (opened) return;
        opened = true;
        String where = System.getProperty("stagekit.assets", "");
        if (where.isEmpty()) return;
        configured = true;
        Path p = Paths.get(where);
        if (Files.isDirectory(p)) {
            folder = p;
            return;
        }
        try {
            zip = new ZipFile(p.toFile());
        } catch (IOException e) {
            // A damaged package: nothing can be read, and the library reports each asset as missing.
            System.err.println("StagekitAssets: cannot open " + where + ": " + e);
        }
    }
}
