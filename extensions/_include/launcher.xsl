<?xml version="1.0" encoding="UTF-8"?>
<!-- The extension list as a launcher page, for browsers that still apply stylesheets. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html" encoding="UTF-8"/>
<xsl:template match="/extensions">
<html>
<head><title>Velquarion extensions</title><link rel="stylesheet" href="/velquarion.css"/></head>
<body>
<h1>Extensions</h1>
<xsl:for-each select="category">
<h2><xsl:value-of select="@id"/></h2>
<ul>
<xsl:for-each select="extension">
<li><a href="/extensions/_include/loader.html?id={@id}"><xsl:value-of select="@name"/></a></li>
</xsl:for-each>
</ul>
</xsl:for-each>
</body>
</html>
</xsl:template>
</xsl:stylesheet>
